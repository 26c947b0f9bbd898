/*
 * Builds a three-level class tree, TAnimal, TDog and TPuppy, and checks run-time class references
 * on it. The derived classes share one reference type whose factory takes a name, so an object
 * made through a reference is handled as a TAnimal. The tests then follow the parent links up to
 * TObject, try the abstract root and read class names from exceptions.
 */
#include "platform/rtl/ClassRef.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TAnimal;
using TAnimalClass = TClassRef<TAnimal, std::string>;

class TAnimal : public TObject {
 public:
  QEL_DECLARE_CLASS(TAnimalClass)
  explicit TAnimal(std::string AName) : FName(std::move(AName)) {}
  virtual std::string Sound() const = 0;
  const std::string& Name() const { return FName; }

 private:
  std::string FName;
};

class TDog : public TAnimal {
 public:
  QEL_DECLARE_CLASS(TAnimalClass)
  using TAnimal::TAnimal;
  std::string Sound() const override { return "Wuff"; }
};

class TPuppy : public TDog {
 public:
  QEL_DECLARE_CLASS(TAnimalClass)
  using TDog::TDog;
  std::string Sound() const override { return "Wiff"; }
};

// TAnimal passes nullptr where the other two pass a factory, because a class with a pure virtual
// method cannot be instantiated.
QEL_DEFINE_CLASS(TAnimal, TObject, TAnimalClass, nullptr)
QEL_DEFINE_CLASS(TDog, TAnimal, TAnimalClass, TAnimalClass::Make<TDog>)
QEL_DEFINE_CLASS(TPuppy, TDog, TAnimalClass, TAnimalClass::Make<TPuppy>)

TEST(ClassRef, CreatesTheClassItDescribes) {
  const TAnimalClass* cls = TPuppy::StaticClassInfo();
  std::unique_ptr<TAnimal> a = cls->Create("Bello");
  // TDog would answer "Wuff", so this shows that the factory built the most derived class.
  EXPECT_EQ(a->Sound(), "Wiff");
  EXPECT_EQ(a->Name(), "Bello");
  EXPECT_EQ(a->ClassName(), "TPuppy");
  EXPECT_EQ(a->ClassType(), cls);
  EXPECT_FALSE(cls->IsAbstract());
}

TEST(ClassRef, ParentsAndInheritance) {
  const TClassInfo* puppy = TPuppy::StaticClassInfo();
  EXPECT_EQ(puppy->ClassParent(), TDog::StaticClassInfo());
  EXPECT_EQ(puppy->ClassParent()->ClassParent(), TAnimal::StaticClassInfo());
  EXPECT_EQ(TAnimal::StaticClassInfo()->ClassParent(), TObject::StaticClassInfo());
  EXPECT_EQ(TObject::StaticClassInfo()->ClassParent(), nullptr);
  EXPECT_TRUE(puppy->InheritsFrom(TAnimal::StaticClassInfo()));
  // A class counts as its own descendant, but the relation does not run from parent to child.
  EXPECT_TRUE(puppy->InheritsFrom(puppy));
  EXPECT_FALSE(TDog::StaticClassInfo()->InheritsFrom(puppy));
}

TEST(ClassRef, AbstractClassCannotBeCreated) {
  const TAnimalClass* cls = TAnimal::StaticClassInfo();
  EXPECT_TRUE(cls->IsAbstract());
  try {
    cls->Create("x");
    FAIL() << "abstract class created";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Instanz der abstrakten Klasse TAnimal nicht möglich");
  }
}

TEST(ClassRef, ExceptionClassNames) {
  EXPECT_STREQ(EConvertError("x").ClassName(), "EConvertError");
  EXPECT_STREQ(EVariantTypeCastError("x").ClassName(), "EVariantTypeCastError");
  EXPECT_STREQ(Exception("x").ClassName(), "Exception");
  // Reading the name through a base reference shows that ClassName follows the object's real type.
  const Exception& e = EFOpenError("nicht da");
  EXPECT_STREQ(e.ClassName(), "EFOpenError");
  EXPECT_EQ(e.Message(), "nicht da");
}

}  // namespace
