#pragma once
/// \file
/// A stored row of a dataset packed into one heap block, so that a million rows cost little more
/// than their values' bytes while every value stays readable in constant time.
///
/// Block layout (all integers little-endian, unaligned):
///   flags (1 byte): offset width (1, 2 or 4 bytes), whether a value is boxed, whether the values
///                   are in their fields' stored form
///   column count (LEB128)
///   one kind code per column (1 byte each)
///   one end offset per column (offset width each), relative to the first payload byte; a
///   column's payload runs from the previous column's end to its own
///   payloads: integers, Booleans and currency as their shortest sign-extended bytes, floating
///   point numbers and dates as the high bytes of their bit pattern up to the last non-zero one,
///   texts as their bytes, Null and empty as nothing; any other kind (arrays, ...) as a pointer
///   to a Variant of its own.
/// Every value comes back with the type code and the bits it was stored with.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/Variant.h"

/// One row's values in a single heap block (layout above); moves, never copies.
class TPackedRow {
 public:
  TPackedRow() = default;  ///< no row

  /// Packs ARow. AStoredForm records that each value is what the dataset's field at its position
  /// stores for it (ConvertValue was applied), so a dataset with the same field classes may take
  /// the block as it is.
  static TPackedRow Pack(const std::vector<Variant>& ARow, bool AStoredForm);

  /// A block of its own with the same values (a boxed value is copied too).
  TPackedRow Clone() const;

  /// True when the object holds a row.
  explicit operator bool() const { return static_cast<bool>(FBlock); }
  /// The block's address: identifies the row while it is stored.
  const uint8_t* Block() const { return FBlock.get(); }
  /// The number of values in the row.
  size_t ColumnCount() const;
  /// Whether the values were packed in their fields' stored form (see Pack).
  bool StoredForm() const;

  /// All values into ARow (resized to the column count); a text replaces a text of the same
  /// type in place, so walking rows reuses the texts' buffers.
  void Unpack(std::vector<Variant>& ARow) const;
  /// The value of column ACol into AValue (as Unpack for one column).
  void UnpackColumn(size_t ACol, Variant& AValue) const;
  /// The type code of column ACol's value (varNull, varInteger, varUString, ...).
  uint16_t ColumnVarType(size_t ACol) const;
  /// The bytes of column ACol when it holds a text.
  bool ColumnText(size_t ACol, std::string_view& AText) const;

  /// @{
  /// CompareFieldValues of column ACol against AValue, and of column ACol of two rows; texts
  /// and integers are compared in the blocks.
  int CompareColumn(size_t ACol, const Variant& AValue) const;
  static int CompareColumns(const TPackedRow& A, const TPackedRow& B, size_t ACol);
  /// @}

  /// Asks for the block's first cache lines ahead of a read.
  void Prefetch() const {
    if (!FBlock) return;
    __builtin_prefetch(FBlock.get());
    __builtin_prefetch(FBlock.get() + 64);
  }

 private:
  struct TFreeBlock {
    void operator()(uint8_t* ABlock) const;  ///< frees boxed values first
  };
  struct TLayout;
  TLayout Layout() const;

  std::unique_ptr<uint8_t[], TFreeBlock> FBlock;
};
