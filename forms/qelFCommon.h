#pragma once
/// \file
/// The common form: the base of every form of the library. It embeds itself into any other
/// widget, gives access to the process-wide service provider, and runs its creation steps once
/// the constructors of the whole class chain have finished.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/ClassRef.h"

class QAction;
class QDialog;
class TfrmCommon;
class TqelAppServiceProvider;

/// Class reference of forms: creates a form of the class with its owner (the parent widget,
/// which frees the form with itself) and runs its creation steps.
using TfrmCommonClass = TClassRef<TfrmCommon, QWidget*>;

/// The common form: a widget with creation steps that may call virtual operations, a caption and a
/// short caption, embedding into a container, and the wait cursor and error display for long
/// operations. Descendants build their controls in CreateControls.
class TfrmCommon : public QWidget, public TObject {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A window of its own, freed with AOwner when one is given. Descendants build their
  /// controls here; steps that call virtual operations belong in CreateControls.
  explicit TfrmCommon(QWidget* AOwner = nullptr);
  ~TfrmCommon() override;

  /// Creates a form of class T owned by AOwner and runs its creation steps (AfterConstruction).
  /// The caller holds the form; with an owner it may release it to the owner instead.
  template <class T>
  static std::unique_ptr<T> Create(QWidget* AOwner = nullptr) {
    auto form = std::make_unique<T>(AOwner);
    form->AfterConstruction();
    return form;
  }
  /// The factory of class references (QEL_DEFINE_CLASS(..., &TfrmCommon::Make<T>)).
  template <class T>
  static std::unique_ptr<TfrmCommon> Make(QWidget* AOwner) {
    return Create<T>(AOwner);
  }
  /// Runs the steps a constructor cannot: CreateControls, then the creation event FormCreate.
  /// An error of FormCreate goes to the standard error display and the form lives on; an error
  /// of CreateControls propagates. Runs once; later calls do nothing.
  void AfterConstruction();

  /// Embeds the form into a_ctlParent: no frame of its own, a child of a_ctlParent, shown and
  /// filling it (through a layout of a_ctlParent, made when it has none).
  void DisplayInContainer(QWidget* a_ctlParent);

  /// The process-wide application service provider (not owned), or null when none is
  /// registered.
  TqelAppServiceProvider* ASP() const;
  /// @{
  /// The form's caption (its window title).
  std::string Caption() const;
  void SetCaption(const std::string& AValue);
  /// @}

  /// The actions of the form, in the order they were added; descendants add theirs.
  const std::vector<QAction*>& alMain() const { return FalMain; }

  /// Shows the form as a modal dialog window (centred over its owner's window) and returns when
  /// it is closed, with the result given to SetModalResult (0 when closed otherwise).
  int ShowModal();
  /// Closes the modal window with AResult; nothing when the form is not shown modally.
  void SetModalResult(int AResult);
  /// The modal window while ShowModal runs, else null.
  QDialog* ModalWindow() const { return FModalWindow; }

 protected:
  /// Construction steps that call virtual operations; descendants call the inherited step
  /// first. The default does nothing.
  virtual void CreateControls() {}
  /// Handler of the creation event: calls InitForm. Descendants call the inherited one first.
  virtual void FormCreate();
  /// Hook of the creation event; does nothing.
  virtual void InitForm() {}

 public:
  /// The text of the page that hosts the form; by default the caption.
  virtual std::string ShortCaption() const;

 protected:
  /// Adds an action to alMain (and to the form, so its shortcut works in the form's window).
  QAction* AddAction(const char* AName, const std::string& ACaption,
                     const std::string& AHint = std::string());

 private:
  std::vector<QAction*> FalMain;
  QDialog* FModalWindow = nullptr;
  bool FConstructed = false;
};

/// A design-time size ADesignPixels (laid out for an 8-point font) in pixels of the font of
/// AWidget, so that fixed sizes grow with the font.
int ScaledDesignSize(const QWidget& AWidget, int ADesignPixels);
