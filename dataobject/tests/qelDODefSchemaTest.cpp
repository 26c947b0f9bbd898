// The XML Schema of definition files (docs/qel-definition.xsd) against the loader: every
// definition file of the repository is valid, and for each mistake the two either agree or
// differ in the documented way, so the schema and the loader cannot drift apart unnoticed.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/tests/qelDODefTestFiles.h"
#include "foundation/qelExceptions.h"

using namespace qel_dodef_test;

namespace {

// The schema, the reference and the folders with definition files are resolved below this path.
// The macro must be defined when the test is compiled, since nothing here supplies a default.
const std::filesystem::path kSourceDir = QEL_DOD_SCHEMA_SOURCE_DIR;

// ---- the schema through libxml2 ----

// Collects the messages of libxml2's schema parser and validator instead of printing them.
void CollectError(void* AErrors, xmlErrorPtr AError) {
  // libxml2 may hand over a null message and usually ends its texts with a line break. Stripping
  // the break lets the messages be joined and compared as single lines.
  std::string message = AError->message ? AError->message : "";
  while (!message.empty() && message.back() == '\n') message.pop_back();
  // The cast is unchecked: whoever registers this callback must pass a pointer to a
  // std::vector<std::string> that outlives the parse or validation. Both registrations below do
  // so, one with FErrors and one with a local vector.
  static_cast<std::vector<std::string>*>(AErrors)->push_back(message);
}

// Holds the schema parsed once and validates any number of documents against it. Every validation
// gets its own context and its own error list, so complaints about one document cannot show up in
// the result for the next.
class Schema {
 public:
  // Parses the schema or throws, so a constructed object always has a usable FSchema. When it
  // throws, the destructor does not run; nothing leaks, because the parser context is held by a
  // unique_ptr and FSchema is still null.
  Schema() {
    const std::string file = (kSourceDir / "docs" / "qel-definition.xsd").string();
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> parser(
        xmlSchemaNewParserCtxt(file.c_str()), &xmlSchemaFreeParserCtxt);
    if (!parser) throw std::runtime_error("no schema parser for " + file);
    // Has to come before xmlSchemaParse. Registered later, FErrors would stay empty and the
    // exception below would not say what is wrong with the schema.
    xmlSchemaSetParserStructuredErrors(parser.get(), &CollectError, &FErrors);
    FSchema = xmlSchemaParse(parser.get());
    if (!FSchema) throw std::runtime_error("schema " + file + " unreadable: " + Errors());
  }
  // The object is the sole owner of the parsed schema. Copying is deleted because two objects with
  // the same pointer would free it twice.
  ~Schema() { xmlSchemaFree(FSchema); }
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

  // The schema's complaints about the document AXml; none when it is valid.
  std::vector<std::string> ValidateText(const std::string& AXml) {
    // "inline.dod" is just the name libxml2 gives the document in memory; no such file is opened.
    // The parser takes the length as an int, so the text must be shorter than 2 GB.
    return Validate(xmlReadMemory(AXml.data(), static_cast<int>(AXml.size()), "inline.dod", nullptr,
                                  kParseOptions));
  }
  std::vector<std::string> ValidateFile(const std::string& AFileName) {
    // A file that cannot be read gives a null document, just as broken XML does, and Validate then
    // reports it as "not well-formed XML".
    return Validate(xmlReadFile(AFileName.c_str(), nullptr, kParseOptions));
  }

 private:
  // No network, no entities from outside; parse errors are reported as complaints below.
  static constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

  // Takes ownership of ADoc and frees it on return. An empty result means valid; a null document
  // becomes a complaint, so that a parse failure cannot pass for a valid file.
  std::vector<std::string> Validate(xmlDocPtr ADoc) {
    if (!ADoc) return {"not well-formed XML"};
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(ADoc, &xmlFreeDoc);
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> context(
        xmlSchemaNewValidCtxt(FSchema), &xmlSchemaFreeValidCtxt);
    std::vector<std::string> errors;
    // The handler writes into the local vector, which is declared before the call and returned
    // after it, so the pointer stays good during the validation.
    xmlSchemaSetValidStructuredErrors(context.get(), &CollectError, &errors);
    const int result = xmlSchemaValidateDoc(context.get(), doc.get());
    // xmlSchemaValidateDoc returns 0 for a valid document, a positive code for an invalid one and
    // -1 for an internal error. A failure without any message still has to count, so -1 with an
    // empty list becomes "invalid (-1)".
    if (result != 0 && errors.empty()) errors.push_back("invalid (" + std::to_string(result) + ")");
    return errors;
  }
  // Used for the constructor's exception. FErrors receives messages from parsing the schema, not
  // from validating documents.
  std::string Errors() const {
    std::string text;
    for (const std::string& e : FErrors) text += e + "; ";
    return text;
  }

  // Null until the constructor has parsed the schema, then unchanged until the destructor frees
  // it.
  xmlSchemaPtr FSchema = nullptr;
  std::vector<std::string> FErrors;
};

// The schema is parsed at the first call and shared by the tests of this process. If the
// constructor throws, the static stays uninitialised and the next call tries again, so each test
// that needs the schema fails with the reason.
Schema& TheSchema() {
  static Schema schema;
  return schema;
}

// No complaints give "". Comparing that with EXPECT_EQ, instead of testing for an empty vector,
// prints the complaints themselves when a test fails.
std::string Joined(const std::vector<std::string>& AErrors) {
  std::string text;
  for (const std::string& e : AErrors) text += (text.empty() ? "" : "\n") + e;
  return text;
}

// ---- the loader ----

// Loads AXml as the definition "defSchema"; the class and message of what it raises ("" when
// it loads). "{file}" in a message stands for the file's name.
std::pair<std::string, std::string> LoadRaises(const std::string& AXml) {
  // The document goes through a real file because InitDefinition is given a file name. Each call
  // uses the same name, "defSchema.dod", and the expected messages name the definition "defSchema"
  // to match.
  const std::string file = WriteFile("defSchema.dod", AXml);
  TqelDataObjectDefinition def;
  auto raised = Raised([&] { def.InitDefinition("defSchema", file); });
  // The path depends on where WriteFile puts the file, so it is swapped for "{file}" to let the
  // expected texts be constants. Just the first occurrence is replaced; a message naming the file
  // twice would keep the second path.
  const size_t at = raised.second.find(file);
  if (at != std::string::npos) raised.second.replace(at, file.size(), "{file}");
  return raised;
}

// ---- definition documents ----

const std::string kViews = std::string("<Views>") + kMainView + "</Views>";
// Leaves "View" and "Fields" open, so whoever appends to it must close both, as WithMainColumns
// does.
const std::string kViewStart = R"(<View Name="Main"><Fields><Field TblFieldAlias="Vat_ID"/>)";

// A document with the root DataObject, ARootAttributes and the sections in ABody.
std::string Document(const std::string& ABody, const std::string& ARootAttributes = kExampleRoot) {
  // The XML declaration must be the very first characters of the document, so nothing may be put
  // before it. ABody and ARootAttributes are inserted unescaped, which lets a case pass
  // deliberately faulty markup.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataObject " + ARootAttributes + ">\n" +
         ABody + "\n</DataObject>\n";
}

// The example's tables and fields with AViews (the View elements).
std::string WithViews(const std::string& AViews, const std::string& AFields = kExampleFields,
                      const std::string& ATables = kExampleTables) {
  // AViews is the content of the "Views" section, while AFields and ATables are whole sections
  // including their own tags. WithViews("") therefore gives an empty "Views" element, not a
  // document without one.
  return Document(ATables + AFields + "<Views>" + AViews + "</Views>");
}

// The example with the view "Main" over Vat_ID followed by AMore inside the view's "Fields".
std::string WithMainColumns(const std::string& AMore, const std::string& AAfterFields = "") {
  // AMore lands among the columns and AAfterFields behind the closed "Fields", still inside the
  // view. WithMainColumns("", "<GroupBy>...</GroupBy>") gives a view with the single column Vat_ID
  // followed by its grouping.
  return WithViews(kViewStart + AMore + "</Fields>" + AAfterFields + "</View>");
}

// The example with AFields as table fields.
std::string WithTableFields(const std::string& AFields) {
  // Replaces the example's whole field list but keeps kMainView, so a case meant to load must
  // still define the table fields that view refers to. The cases below that load with v.ID as
  // their one valid field rely on that being enough.
  return WithViews(kMainView, "<Fields>" + AFields + "</Fields>");
}

// One document with the expected verdict of both sides. Which strings are empty encodes the
// verdict: kDef, a message and "Width" mean both refuse, while "", "" and "Width" mean that the
// loader accepts and the schema refuses.
struct SchemaCase {
  const char* Name;
  std::string Xml;
  // What the loader raises: class and message; both empty when it loads the file.
  const char* LoaderClass;
  // Compared as a whole, not searched for a piece, so any change to the wording of a loader
  // message has to be repeated here. The file's path appears as "{file}".
  std::string LoaderMessage;
  // A piece of the schema's first complaint, so the case fails for its own reason; empty when
  // the schema accepts the file.
  const char* SchemaComplaint;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same
// namespace as SchemaCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SchemaCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

// The name becomes part of the test's name, so it must be unique within its suite and made of
// letters, digits or underscores, without blanks or hyphens.
std::string CaseName(const ::testing::TestParamInfo<SchemaCase>& AInfo) {
  return AInfo.param.Name;
}

// The four suites below derive from this fixture without adding anything. Separate classes give
// each kind of verdict its own test name and its own list of cases, while the comparison stays in
// one place.
class SchemaAndLoader : public ::testing::TestWithParam<SchemaCase> {
 protected:
  // Judges a case by its strings alone and does not know which suite it runs in. A case put into
  // the wrong suite would still pass if its strings are right, so the grouping has to be kept by
  // hand.
  void Check() {
    const SchemaCase& c = GetParam();
    // Class and message are compared as a pair, so an unexpected exception shows both in the
    // output. EXPECT rather than ASSERT lets the schema half run even when the loader half fails.
    EXPECT_EQ(std::make_pair(std::string(c.LoaderClass), c.LoaderMessage), LoadRaises(c.Xml));
    const std::vector<std::string> errors = TheSchema().ValidateText(c.Xml);
    if (std::string(c.SchemaComplaint).empty()) {
      EXPECT_EQ("", Joined(errors));
    } else {
      // Has to be ASSERT: it leaves Check at once, whereas going on would call front() on an empty
      // vector.
      ASSERT_FALSE(errors.empty()) << "the schema accepts it";
      // Looks at the first complaint alone, so a later one caused by the same mistake cannot
      // satisfy the case. The whole list is printed on failure.
      EXPECT_NE(std::string::npos, errors.front().find(c.SchemaComplaint)) << Joined(errors);
    }
  }
};

// ---- the files of the repository ----

std::vector<std::filesystem::path> RepositoryDefinitions() {
  // The two fixed folders must exist, since directory_iterator throws otherwise, and their
  // subfolders are not searched. The extension is compared exactly, so a file ending in ".DOD"
  // would be passed over. The order of the result is whatever the file system yields.
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"config/DOD", "dataobject/tests/data"})
    for (const auto& entry : std::filesystem::directory_iterator(kSourceDir / folder))
      if (entry.path().extension() == ".dod") files.push_back(entry.path());
  // The tutorial's definitions, wherever below examples/tutorial they lie.
  const std::filesystem::path tutorial = kSourceDir / "examples" / "tutorial";
  // The check makes the tutorial folder optional; without it the iterator would throw when the
  // folder is absent.
  if (std::filesystem::is_directory(tutorial))
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tutorial))
      if (entry.is_regular_file() && entry.path().extension() == ".dod")
        files.push_back(entry.path());
  return files;
}

TEST(qelDODefSchema, EveryDefinitionFileOfTheRepositoryIsValidAndLoads) {
  const std::vector<std::filesystem::path> files = RepositoryDefinitions();
  // With an empty list the loop would run zero times and the test would pass without having
  // checked anything.
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    EXPECT_EQ("", Joined(TheSchema().ValidateFile(file.string()))) << file;
    TqelDataObjectDefinition def;
    // The definition is named after its file, so "Vat.dod" would be loaded as "Vat". Each file
    // gets a fresh object, which keeps one definition's state out of the next.
    EXPECT_EQ("", Raised([&] { def.InitDefinition(file.stem().string(), file.string()); }).second)
        << file;
  }
}

// The complete documents among the examples of the reference (docs/definition-files.md).
TEST(qelDODefSchema, CompleteExamplesOfTheReferenceAreValidAndLoad) {
  std::ifstream in(kSourceDir / "docs" / "definition-files.md");
  ASSERT_TRUE(in) << "no reference";
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a string.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string fence = "```xml\n";
  int documents = 0;
  // Moving past the opening fence at the start of each round guarantees progress, also for blocks
  // that are skipped by continue.
  for (size_t at = text.find(fence); at != std::string::npos; at = text.find(fence, at)) {
    at += fence.size();
    // The block ends before the next fence. If none follows, find returns npos and substr stops at
    // the end of the text.
    const std::string block = text.substr(at, text.find("```", at) - at);
    // Blocks that do not begin with an XML declaration are taken as fragments, which could not be
    // loaded on their own. A complete example must therefore start with "<?xml" directly after the
    // fence to be tested.
    if (block.rfind("<?xml", 0) != 0) continue;
    ++documents;
    EXPECT_EQ("", Joined(TheSchema().ValidateText(block))) << block;
    EXPECT_EQ(std::make_pair(std::string(), std::string()), LoadRaises(block)) << block;
  }
  // Fails when no block qualified, for example after a change of the fence style, where the loop
  // alone would pass unnoticed.
  EXPECT_GT(documents, 0);
}

// ---- refused by both ----

class RefusedByBoth : public SchemaAndLoader {};
// Cases here need a loader class, a loader message and a schema complaint.
TEST_P(RefusedByBoth, LoaderAndSchemaRefuse) {
  Check();
}

const char* kDef = "EqelDataObjectDefinition";
// Ends in a blank because each case appends the quoted element name and a full stop, as in
// "Tables" followed by a dot.
const std::string kMissingSection =
    "Definition für Datenobjekt defSchema kann nicht initialisiert werden. Definitionsdatei "
    "\"{file}\" enthält kein Element ";
// Expected for an absent alias and for one made of blanks: the loader treats both as no alias.
const std::string kNoAlias =
    "Init ViewField Attributes: Feld kann nicht erstellt werden, es ist kein Alias für das "
    "Tabellenfeld angegeben";
// Raised when there is no view and also when there are views but none called "Main". The schema
// refuses the first and accepts the second, so the text serves two suites.
const std::string kNoMainView =
    "ActiveView kann nicht gesetzt werden, die View mit Namen \"Main\" existiert im Datenobjekt "
    "\"defSchema\" nicht";

// The exception class shows where a value is caught. A blank direction is refused as a definition
// error, while "UP" and " desc" raise EqelDataObject. Width="wide" fails as a number, but Width="
// " arrives as Null and fails as a variant cast, like the empty VisibleInList. The element
// "tables" counts as a missing "Tables", so section names are case-sensitive for both sides.
INSTANTIATE_TEST_SUITE_P(
    qelDODefSchema, RefusedByBoth,
    ::testing::Values(
        SchemaCase{"MissingTables", Document(kExampleFields + kViews), kDef,
                   kMissingSection + "\"Tables\".", "Tables"},
        SchemaCase{"MissingFields", Document(kExampleTables + kViews), kDef,
                   kMissingSection + "\"Fields\".", "Fields"},
        SchemaCase{"MissingViews", Document(std::string(kExampleTables) + kExampleFields), kDef,
                   kMissingSection + "\"Views\".", "Views"},
        SchemaCase{"SectionNameInOtherCase",
                   Document(std::string("<tables/>") + kExampleFields + kViews), kDef,
                   kMissingSection + "\"Tables\".", "'tables'"},
        SchemaCase{"NoViewAtAll", WithViews(""), kDef, kNoMainView, "View"},
        SchemaCase{"ViewColumnWithoutAlias", WithMainColumns(R"(<Field Caption="x"/>)"), kDef,
                   kNoAlias, "TblFieldAlias"},
        SchemaCase{"ViewColumnWithBlankAlias", WithMainColumns(R"(<Field TblFieldAlias="  "/>)"),
                   kDef, kNoAlias, "TblFieldAlias"},
        SchemaCase{"UnknownAggregate",
                   WithMainColumns(R"(<Field TblFieldAlias="Vat_ID" Aggregat="total"/>)"), kDef,
                   "ViewField: nicht unterstützte Aggregatfunktion \"total", "Aggregat"},
        SchemaCase{"BlankDirection",
                   WithMainColumns("", R"(<OrderBy><Field TblFieldAlias="Vat_ID" Direction=" "/>)"
                                       "</OrderBy>"),
                   kDef,
                   "DO-Definition: nicht unterstütze Sortierrichtung \"\" für Order By Feld "
                   "\"Vat_ID\"",
                   "Direction"},
        SchemaCase{"UnknownDirection",
                   WithMainColumns("", R"(<OrderBy><Field TblFieldAlias="Vat_ID" Direction="UP"/>)"
                                       "</OrderBy>"),
                   "EqelDataObject", "Nicht unterstütze Sortierrichtung \"UP\"", "Direction"},
        SchemaCase{"DirectionWithBlanks",
                   WithMainColumns("", R"(<OrderBy><Field TblFieldAlias="Vat_ID" )"
                                       R"(Direction=" desc"/></OrderBy>)"),
                   "EqelDataObject", "Nicht unterstütze Sortierrichtung \" desc\"", "Direction"},
        SchemaCase{"WidthNotANumber",
                   WithTableFields(R"(<Field TblAlias="v" Name="ID" Width="wide"/>)"),
                   "EConvertError", "'wide' ist kein gültiger Integerwert", "Width"},
        SchemaCase{"WidthBlank", WithTableFields(R"(<Field TblAlias="v" Name="ID" Width=" "/>)"),
                   "EVariantTypeCastError",
                   "Variante des Typs (Null) konnte nicht in Typ (Int64) konvertiert werden",
                   "Width"},
        SchemaCase{"WidthWithTrailingBlank",
                   WithTableFields(R"(<Field TblAlias="v" Name="ID" Width="10 "/>)"),
                   "EConvertError", "'10 ' ist kein gültiger Integerwert", "Width"},
        SchemaCase{"VisibleInListNotABoolean",
                   WithMainColumns(R"(<Field TblFieldAlias="Vat_ID" VisibleInList="yes"/>)"),
                   "Exception", "Text 'yes' kann nicht als Boolean interpretiert werden.",
                   "VisibleInList"},
        SchemaCase{"VisibleInListEmpty",
                   WithMainColumns(R"(<Field TblFieldAlias="Vat_ID" VisibleInList=""/>)"),
                   "EVariantTypeCastError",
                   "Variante des Typs (Null) konnte nicht in Typ (Boolean) konvertiert werden",
                   "VisibleInList"},
        SchemaCase{"TableFieldWithoutTableAlias", WithTableFields(R"(<Field Name="ID"/>)"), kDef,
                   "Load TableField von XML: .ID kann nicht erstellt werden, die Tabelle mit "
                   "Alias  ist nicht vorhanden",
                   "TblAlias"},
        SchemaCase{"GroupByEntryWithoutAlias", WithMainColumns("", "<GroupBy><Field/></GroupBy>"),
                   kDef,
                   "DO-Definition: Group By Feld \"\" kann nicht hinzu gefügt werden, das Feld "
                   "ist in der View nicht definiert",
                   "TblFieldAlias"},
        SchemaCase{"GroupByAliasWithBlanks",
                   WithMainColumns("", R"(<GroupBy><Field TblFieldAlias=" Vat_ID"/></GroupBy>)"),
                   kDef,
                   "DO-Definition: Group By Feld \" Vat_ID\" kann nicht hinzu gefügt werden, das "
                   "Feld ist in der View nicht definiert",
                   "TblFieldAlias"}),
    CaseName);

// ---- refused by the loader alone: references between the sections and the integer range,
// which the schema cannot check ----

class RefusedByTheLoaderOnly : public SchemaAndLoader {};
// The schema complaint is empty in these cases, which makes Check demand that the schema reports
// nothing at all.
TEST_P(RefusedByTheLoaderOnly, SchemaAcceptsLoaderRefuses) {
  Check();
}

// GroupByBeforeFields holds the same parts as a valid view, but the loader resolves a grouping
// against the columns read so far, so the order matters. The width 2147483648 is one more than the
// largest signed 32-bit integer, 2147483647; it is a proper number for the schema but fails the
// loader's conversion.
INSTANTIATE_TEST_SUITE_P(
    qelDODefSchema, RefusedByTheLoaderOnly,
    ::testing::Values(
        SchemaCase{"UnknownTableAlias", WithTableFields(R"(<Field TblAlias="x" Name="ID"/>)"), kDef,
                   "Load TableField von XML: x.ID kann nicht erstellt werden, die Tabelle mit "
                   "Alias x ist nicht vorhanden",
                   ""},
        SchemaCase{"ViewColumnWithoutTableField",
                   WithMainColumns(R"(<Field TblFieldAlias="Vat_Nope" Aggregat="max"/>)"), kDef,
                   "Init ViewField Attributes: Feld kann nicht erstellt werden, für den "
                   "Tabellenfeld-Alias \"Vat_Nope\" ist kein Tabellenfeld vorhanden",
                   ""},
        SchemaCase{
            "GroupByBeforeFields",
            WithViews(R"(<View Name="Main"><GroupBy><Field TblFieldAlias="Vat_ID"/>)"
                      R"(</GroupBy><Fields><Field TblFieldAlias="Vat_ID"/></Fields></View>)"),
            kDef,
            "DO-Definition: Group By Feld \"Vat_ID\" kann nicht hinzu gefügt werden, das "
            "Feld ist in der View nicht definiert",
            ""},
        SchemaCase{"GroupByNamingNoColumn",
                   WithMainColumns("", R"(<GroupBy><Field TblFieldAlias="Vat_Value_"/></GroupBy>)"),
                   kDef,
                   "DO-Definition: Group By Feld \"Vat_Value_\" kann nicht hinzu gefügt werden, "
                   "das Feld ist in der View nicht definiert",
                   ""},
        SchemaCase{"NoViewNamedMain",
                   WithViews(R"(<View Name="Other"><Fields><Field TblFieldAlias="Vat_ID"/>)"
                             "</Fields></View>"),
                   kDef, kNoMainView, ""},
        SchemaCase{"WidthBeyond32Bits",
                   WithTableFields(R"(<Field TblAlias="v" Name="ID" Width="2147483648"/>)"),
                   "EConvertError", "'2147483648' ist kein gültiger Integerwert", ""}),
    CaseName);

// ---- refused by the schema alone: mistakes the loader passes over silently (it skips the
// element or attribute, or reads a default instead of the word) ----

class RefusedByTheSchemaOnly : public SchemaAndLoader {};
// Loader class and message are empty here, so Check demands that loading raises nothing.
TEST_P(RefusedByTheSchemaOnly, LoaderAcceptsSchemaRefuses) {
  Check();
}

// These cases pin down the loader's leniency as well: making it stricter about one of them means
// moving the case to RefusedByBoth with the new message. Some differ from an accepted document by
// very little, such as "Aggregate" for "Aggregat", "SERIAL" for "seril", or " Int" with a leading
// blank where "INT" is fine.
INSTANTIATE_TEST_SUITE_P(
    qelDODefSchema, RefusedByTheSchemaOnly,
    ::testing::Values(
        SchemaCase{
            "MisspelledTableField",
            WithTableFields(R"(<Field TblAlias="v" Name="ID"/><Feild TblAlias="v" Name="X"/>)"), "",
            "", "'Feild'"},
        SchemaCase{"UnknownElementInView",
                   WithViews(R"(<View Name="Main"><Fields><Field TblFieldAlias="Vat_ID"/></Fields>)"
                             R"(<Filter TblFieldAlias="Vat_ID"/></View>)"),
                   "", "", "'Filter'"},
        SchemaCase{"LowerCaseFieldAmongViewColumns",
                   WithMainColumns(R"(<field TblFieldAlias="Vat_Value_"/>)"), "", "", "'field'"},
        SchemaCase{"MisspelledAttribute",
                   WithMainColumns(R"(<Field TblFieldAlias="Vat_Value_" Aggregate="max"/>)"), "",
                   "", "Aggregate"},
        SchemaCase{"UnknownDataTypeWord",
                   WithTableFields(R"(<Field TblAlias="v" Name="ID" DataType="Integer"/>)"), "", "",
                   "DataType"},
        SchemaCase{"DataTypeWithBlanks",
                   WithTableFields(R"(<Field TblAlias="v" Name="ID" DataType=" Int"/>)"), "", "",
                   "DataType"},
        SchemaCase{"UnknownKeyModeWord",
                   Document(std::string(kExampleTables) + kExampleFields + kViews,
                            R"(MainTableAlias="v" MainTablePKValueMode="SERIAL")"),
                   "", "", "MainTablePKValueMode"},
        SchemaCase{"SecondTablesSection",
                   Document(std::string(kExampleTables) + kExampleTables + kExampleFields + kViews),
                   "", "", "'Tables'"},
        SchemaCase{
            "TableWithoutName",
            WithViews(kMainView, kExampleFields,
                      R"(<Tables><Table Alias="v" FieldPrefix="Vat"/>)"
                      R"(<Table Name="VatType" Alias="vt" FieldPrefix="VatType"/></Tables>)"),
            "", "", "Name"},
        SchemaCase{"MisspelledJoinWords",
                   WithViews(kMainView, kExampleFields,
                             R"(<Tables><Table Name="Vat" Alias="v" FieldPrefix="Vat"/>)"
                             R"(<Table Name="VatType" Alias="vt" FieldPrefix="VatType" )"
                             R"(JoinType="left jion" JoinCondition="vt.ID = v.ID_VATType"/>)"
                             "</Tables>"),
                   "", "", "JoinType"},
        SchemaCase{"ViewWithoutName",
                   WithViews(std::string(kMainView) +
                             R"(<View><Fields><Field TblFieldAlias="Vat_ID"/></Fields></View>)"),
                   "", "", "Name"},
        SchemaCase{"OrderByEntryWithoutAlias",
                   WithMainColumns("", R"(<OrderBy><Field Direction="DESC"/></OrderBy>)"), "", "",
                   "TblFieldAlias"},
        SchemaCase{"TextInsideASection",
                   Document(std::string("<Tables>Vat<Table Name=\"Vat\" Alias=\"v\" "
                                        "FieldPrefix=\"Vat\"/><Table Name=\"VatType\" "
                                        "Alias=\"vt\"/></Tables>") +
                            kExampleFields + kViews),
                   "", "", "Tables"}),
    CaseName);

// ---- accepted by both: the freedom the loader allows and the schema models ----

class AcceptedByBoth : public SchemaAndLoader {};
// With the three strings empty, Check demands that loading raises nothing and that the schema has
// no complaint.
TEST_P(AcceptedByBoth, LoaderAndSchemaAccept) {
  Check();
}

// Several cases mark the edge of a rule tested above. "Rows" names no table field yet loads with
// count, while "Vat_Nope" with max is refused. "  +10" is a valid width, "10 " is not. A
// lower-case "field" is allowed inside "OrderBy" but not among the view's columns.
// SeveralListsPerView groups by a column from an earlier "Fields" list and has "2" as an order
// entry, although no column has that alias.
INSTANTIATE_TEST_SUITE_P(
    qelDODefSchema, AcceptedByBoth,
    ::testing::Values(
        SchemaCase{"WordsInAnyLetterCase",
                   Document(std::string(kExampleTables) +
                                R"(<Fields><Field TblAlias="v" Name="ID" DataType="INT"/>)"
                                R"(<Field TblAlias="v" Name="Value_" DataType="money"/>)"
                                R"(<Field TblAlias="v" Name="Big" DataType="largeint"/></Fields>)" +
                                R"(<Views><View Name="Main"><Fields><Field TblFieldAlias="Vat_ID" )"
                                R"(VisibleInList="FALSE" DataType="intdate"/><Field )"
                                R"(TblFieldAlias="Vat_Value_" Aggregat=" MAX " VisibleInList="1"/>)"
                                R"(</Fields><OrderBy><field TblFieldAlias="Vat_ID" )"
                                R"(Direction="desc"/></OrderBy></View></Views>)",
                            R"(MainTableAlias="v" MainTablePKValueMode="seril")"),
                   "", "", ""},
        SchemaCase{"SectionsInAnyOrder", Document(kViews + kExampleFields + kExampleTables), "", "",
                   ""},
        SchemaCase{
            "SeveralListsPerView",
            WithViews(R"(<View Name="Main"><Fields><Field TblFieldAlias="VatType_Token"/>)"
                      R"(</Fields><OrderBy><Field TblFieldAlias="2"/></OrderBy>)"
                      R"(<Fields><Field TblFieldAlias="Vat_Value_" Aggregat="sum"/></Fields>)"
                      R"(<GroupBy><Field TblFieldAlias="VatType_Token"/></GroupBy></View>)"),
            "", "", ""},
        SchemaCase{"CountOverNoTableField",
                   WithMainColumns(R"(<Field TblFieldAlias="Rows" Aggregat="count"/>)"), "", "",
                   ""},
        SchemaCase{"BlankAggregateAndEmptyKeyMode",
                   Document(std::string(kExampleTables) + kExampleFields + "<Views>" + kViewStart +
                                R"(<Field TblFieldAlias="Vat_Value_" Aggregat="  "/>)"
                                "</Fields></View></Views>",
                            R"(MainTableAlias="v" MainTablePKValueMode="")"),
                   "", "", ""},
        SchemaCase{"WidthWithSignAndLeadingBlanks",
                   WithTableFields(R"(<Field TblAlias="v" Name="ID" Width="  +10"/>)"
                                   R"(<Field TblAlias="v" Name="X" Width="-1"/>)"),
                   "", "", ""},
        SchemaCase{"JoinWords",
                   WithViews(kMainView, kExampleFields,
                             R"(<Tables><Table Name="Vat" Alias="v" FieldPrefix="Vat"/>)"
                             R"(<Table Name="VatType" Alias="vt" FieldPrefix="VatType" )"
                             R"(JoinType="LEFT OUTER JOIN" JoinCondition="vt.ID = v.ID_VATType"/>)"
                             R"(<Table Name="A" Alias="a" JoinType="join" JoinCondition="1 = 1"/>)"
                             R"(<Table Name="B" Alias="b" JoinType="Inner  Join" )"
                             R"(JoinCondition="1 = 1"/></Tables>)"),
                   "", "", ""},
        SchemaCase{
            "SchemaLocationAndForeignAttributes",
            Document(std::string(kExampleTables) +
                         R"(<Fields><Field TblAlias="v" Name="ID" tool:note="key"/></Fields>)" +
                         kViews,
                     std::string(kExampleRoot) +
                         R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
                         R"( xsi:noNamespaceSchemaLocation="qel-definition.xsd")"
                         R"( xmlns:tool="urn:example:tool")"),
            "", "", ""},
        SchemaCase{"CommentsAndProcessingInstructions",
                   Document(std::string("<!-- tables -->") + kExampleTables + "<?tool x?>" +
                            kExampleFields + "<!-- views -->" + kViews),
                   "", "", ""},
        SchemaCase{"RootNamedDataObjectDefinition",
                   "<DataObjectDefinition>" + std::string(kExampleTables) + kExampleFields +
                       kViews + "</DataObjectDefinition>",
                   "", "", ""}),
    CaseName);

}  // namespace
