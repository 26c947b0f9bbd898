#pragma once
/// \file
/// Class references: a descriptor per class that knows the class name, the parent class's
/// descriptor and, for concrete classes, how to create an instance. Registries of connection,
/// data-object, statement-worker and form classes hold these descriptors.

#include <memory>
#include <string>
#include <utility>

#include "platform/rtl/Exception.h"

/// The descriptor of one class: its name and its parent class's descriptor.
class TClassInfo {
 public:
  /// A descriptor named AName below AParent (nullptr for a root class).
  TClassInfo(std::string AName, const TClassInfo* AParent)
      : FName(std::move(AName)), FParent(AParent) {}
  virtual ~TClassInfo() = default;
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  /// The class name, e.g. "TqelDataObject".
  const std::string& ClassName() const { return FName; }
  /// The parent class's descriptor; nullptr for a root class.
  const TClassInfo* ClassParent() const { return FParent; }
  /// True when this class is AOther or derives from it.
  bool InheritsFrom(const TClassInfo* AOther) const {
    for (const TClassInfo* c = this; c; c = c->FParent)
      if (c == AOther) return true;
    return false;
  }

 private:
  std::string FName;
  const TClassInfo* FParent;
};

/// The root of classes that report their class at run time.
class TObject {
 public:
  virtual ~TObject() = default;
  /// The descriptor of the object's own class; every class with a descriptor overrides it.
  virtual const TClassInfo* ClassType() const { return StaticClassInfo(); }
  /// The name of the object's own class.
  const std::string& ClassName() const { return ClassType()->ClassName(); }
  /// The descriptor of TObject itself, the root of every descriptor chain.
  static const TClassInfo* StaticClassInfo() {
    static const TClassInfo info("TObject", nullptr);
    return &info;
  }
};

/// A class reference whose instances derive from TBase and are built from TArgs.
template <class TBase, class... TArgs>
class TClassRef : public TClassInfo {
 public:
  /// Creates an instance of the described class; nullptr for an abstract class.
  using Factory = std::unique_ptr<TBase> (*)(TArgs...);
  /// A descriptor named AName below AParent; AFactory is nullptr for an abstract class.
  TClassRef(std::string AName, const TClassInfo* AParent, Factory AFactory)
      : TClassInfo(std::move(AName), AParent), FFactory(AFactory) {}

  /// True when the class has no factory, so Create raises.
  bool IsAbstract() const { return FFactory == nullptr; }
  /// Creates an instance; raises Exception for an abstract class.
  std::unique_ptr<TBase> Create(TArgs... AArgs) const {
    if (!FFactory)
      throw Exception("Instanz der abstrakten Klasse " + ClassName() + " nicht möglich");
    return FFactory(std::forward<TArgs>(AArgs)...);
  }

  /// The factory of a concrete class TDerived.
  template <class TDerived>
  static std::unique_ptr<TBase> Make(TArgs... AArgs) {
    return std::make_unique<TDerived>(std::forward<TArgs>(AArgs)...);
  }

 private:
  Factory FFactory;
};

/// Declares the class-descriptor members of a class: its static descriptor and the override
/// that reports it. Define the descriptor with QEL_DEFINE_CLASS in the source file.
#define QEL_DECLARE_CLASS(RefType)               \
  static const RefType* StaticClassInfo();       \
  const TClassInfo* ClassType() const override { \
    return StaticClassInfo();                    \
  }

/// Defines the descriptor of Cls; AFactory is RefType::Make<Cls> or nullptr when abstract.
#define QEL_DEFINE_CLASS(Cls, Parent, RefType, AFactory)                  \
  const RefType* Cls::StaticClassInfo() {                                 \
    static const RefType info(#Cls, Parent::StaticClassInfo(), AFactory); \
    return &info;                                                         \
  }
