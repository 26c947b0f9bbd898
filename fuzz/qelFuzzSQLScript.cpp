// Runs each input as an SQL script through the script parser with a worker that executes
// nothing (a statement containing "fail" raises, to walk the failure path). Only the library's
// own exceptions may leave the parser.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "dal/qelDALConnectionFB.h"
#include "dal/qelSQLScript.h"
#include "fuzz/qelFuzzSupport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"

namespace {

class TFuzzWorker : public TqelSQLStatementWorker {
 public:
  QEL_DECLARE_CLASS(TqelSQLStatementWorkerClass)
  using TqelSQLStatementWorker::TqelSQLStatementWorker;
  void Execute(PqelSQLStatement AStatement) override {
    if (LowerCase(AStatement->SQLStatement).find("fail") != std::string::npos)
      throw Exception("fuzz worker refuses the statement");
  }
};

}  // namespace

QEL_DEFINE_CLASS(TFuzzWorker, TqelSQLStatementWorker, TqelSQLStatementWorkerClass,
                 TqelSQLStatementWorkerClass::Make<TFuzzWorker>)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // Includes are read as files. An include may name the folder's own files; one leading out of
  // it could name a device that never ends (/dev/zero), so such inputs are left out. The name
  // may run over several lines, so the whole rest of the input is looked at.
  const std::string text = LowerCase(qel_fuzz::Text(AData, ASize));
  const size_t include = text.find("include=");
  if (include != std::string::npos && (text.find('/', include) != std::string::npos ||
                                       text.find("..", include) != std::string::npos))
    return 0;
  // A connection that is never opened: the worker only needs it to make its query.
  static std::unique_ptr<TqelDALConnectionFB_IB> connection =
      TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  const std::string file = qel_fuzz::WriteInput("fuzz.sql", AData, ASize);
  try {
    TFuzzWorker worker(*connection);
    TqelSQLScriptParser parser;
    parser.Execute(file, worker);
  } catch (const Exception&) {
  }
  return 0;
}
