#include "platform/db/PackedRow.h"

#include <bit>
#include <cstring>
#include <limits>

#include "platform/db/DataSet.h"
#include "platform/rtl/Exception.h"

namespace {

// The kind of a packed value: one per type code the fields store, and kBoxed for the rest.
enum TKind : uint8_t {
  kEmpty,
  kNull,
  kSmallint,
  kInteger,
  kShortInt,
  kByte,
  kWord,
  kLongWord,
  kInt64,
  kBoolean,
  kCurrency,
  kDouble,
  kSingle,
  kDate,
  kOleStr,
  kString,
  kUString,
  kStrArg,
  kBoxed,
};

constexpr uint16_t kVarTypeOf[] = {
    varEmpty,
    varNull,
    varSmallint,
    varInteger,
    varShortInt,
    varByte,
    varWord,
    varLongWord,
    varInt64,
    varBoolean,
    varCurrency,
    varDouble,
    varSingle,
    varDate,
    varOleStr,
    varString,
    varUString,
    varStrArg,
    varEmpty /* boxed: see the Variant */,
};

TKind KindOf(uint16_t AVarType) {
  switch (AVarType) {
    case varEmpty:
      return kEmpty;
    case varNull:
      return kNull;
    case varSmallint:
      return kSmallint;
    case varInteger:
      return kInteger;
    case varShortInt:
      return kShortInt;
    case varByte:
      return kByte;
    case varWord:
      return kWord;
    case varLongWord:
      return kLongWord;
    case varInt64:
      return kInt64;
    case varBoolean:
      return kBoolean;
    case varCurrency:
      return kCurrency;
    case varDouble:
      return kDouble;
    case varSingle:
      return kSingle;
    case varDate:
      return kDate;
    case varOleStr:
      return kOleStr;
    case varString:
      return kString;
    case varUString:
      return kUString;
    case varStrArg:
      return kStrArg;
    default:
      return kBoxed;
  }
}

bool IsIntegerKind(uint8_t AKind) {
  return AKind >= kSmallint && AKind <= kInt64;
}
bool IsFloatKind(uint8_t AKind) {
  return AKind >= kDouble && AKind <= kDate;
}
bool IsTextKind(uint8_t AKind) {
  return AKind >= kOleStr && AKind <= kStrArg;
}

constexpr uint8_t kWidthMask = 0x03;  // 0: 1-byte offsets, 1: 2 bytes, 2: 4 bytes
constexpr uint8_t kHasBoxed = 0x04;
constexpr uint8_t kStoredForm = 0x08;

// Bytes that hold AValue sign-extended: 0 for 0, 1 for -128..127, ...
unsigned SignedBytes(int64_t AValue) {
  if (AValue == 0) return 0;
  const uint64_t magnitude = static_cast<uint64_t>(AValue < 0 ? ~AValue : AValue);
  const unsigned bits = magnitude ? 64u - static_cast<unsigned>(__builtin_clzll(magnitude)) : 0u;
  return (bits + 1 + 7) / 8;  // one more bit for the sign
}

// Bytes of a bit pattern up to its lowest non-zero byte: whole numbers and dates end in zeros.
unsigned HighBytes(uint64_t ABits) {
  return ABits ? 8u - static_cast<unsigned>(__builtin_ctzll(ABits)) / 8u : 0u;
}

// A little-endian host moves the bytes of a number as whole words of 1, 2 and 4 bytes; the
// loops are the same for any host.
template <class TWord>
inline uint64_t LoadWord(const uint8_t* AData) {
  TWord w;
  std::memcpy(&w, AData, sizeof w);
  return w;
}

template <class TWord>
inline void StoreWord(uint8_t* AData, uint64_t AValue) {
  const auto w = static_cast<TWord>(AValue);
  std::memcpy(AData, &w, sizeof w);
}

inline uint64_t LoadBytes(const uint8_t* AData, unsigned ACount) {
  if constexpr (std::endian::native == std::endian::little) {
    switch (ACount) {
      case 0:
        return 0;
      case 1:
        return AData[0];
      case 2:
        return LoadWord<uint16_t>(AData);
      case 3:
        return LoadWord<uint16_t>(AData) | uint64_t{AData[2]} << 16;
      case 4:
        return LoadWord<uint32_t>(AData);
      case 8:
        return LoadWord<uint64_t>(AData);
      default:  // 5 to 7
        return LoadWord<uint32_t>(AData) | LoadBytes(AData + 4, ACount - 4) << 32;
    }
  }
  uint64_t v = 0;
  for (unsigned i = 0; i < ACount; ++i) v |= uint64_t{AData[i]} << (8 * i);
  return v;
}

inline void StoreBytes(uint8_t* AData, uint64_t AValue, unsigned ACount) {
  if constexpr (std::endian::native == std::endian::little) {
    switch (ACount) {
      case 0:
        return;
      case 1:
        AData[0] = static_cast<uint8_t>(AValue);
        return;
      case 2:
        StoreWord<uint16_t>(AData, AValue);
        return;
      case 3:
        StoreWord<uint16_t>(AData, AValue);
        AData[2] = static_cast<uint8_t>(AValue >> 16);
        return;
      case 4:
        StoreWord<uint32_t>(AData, AValue);
        return;
      case 8:
        StoreWord<uint64_t>(AData, AValue);
        return;
      default:  // 5 to 7
        StoreWord<uint32_t>(AData, AValue);
        StoreBytes(AData + 4, AValue >> 32, ACount - 4);
        return;
    }
  }
  for (unsigned i = 0; i < ACount; ++i) AData[i] = static_cast<uint8_t>(AValue >> (8 * i));
}

inline int64_t LoadSigned(const uint8_t* AData, unsigned ACount) {
  if (ACount == 0) return 0;
  const unsigned shift = 64 - 8 * ACount;
  return static_cast<int64_t>(LoadBytes(AData, ACount) << shift) >> shift;
}

// The high bytes of a bit pattern stored by Pack, as the number they belong to.
inline double LoadFloat(const uint8_t* AData, unsigned ACount) {
  const uint64_t bits = ACount ? LoadBytes(AData, ACount) << (64 - 8 * ACount) : 0;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

uint64_t FloatBits(double AValue) {
  uint64_t bits;
  std::memcpy(&bits, &AValue, sizeof bits);
  return bits;
}

template <class T>
int Order(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

int CompareTexts(std::string_view A, std::string_view B) {
  int c = A.compare(B);  // bytes, as CompareFieldValues compares texts
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

const Variant* LoadBoxed(const uint8_t* AData) {
  const Variant* boxed;
  std::memcpy(&boxed, AData, sizeof boxed);
  return boxed;
}

// A number, date, Null or empty value into AValue. Building one cannot fail, so the old value
// is destroyed and the new one made in its place: no assignment dispatching on both values'
// kinds, and a text that was there is freed.
template <class TMake>
inline void Rebuild(Variant& AValue, TMake AMake) {
  std::destroy_at(&AValue);
  std::construct_at(&AValue, AMake());  // made in place, not moved
}

[[gnu::noinline]] void UnpackBoxed(const uint8_t* AData, Variant& AValue) {
  AValue = *LoadBoxed(AData);  // copying may fail: assigned, so AValue stays whole
}

[[gnu::noinline]] void NewText(const uint8_t* AData, size_t ASize, uint16_t AVarType,
                               Variant& AValue) {
  AValue = Variant::FromString(std::string(reinterpret_cast<const char*>(AData), ASize), AVarType);
}

// Any value but a text (see UnpackValue).
[[gnu::always_inline]] inline void UnpackOther(uint8_t AKind, const uint8_t* AData, unsigned ASize,
                                               Variant& AValue) {
  switch (AKind) {
    case kEmpty:
      Rebuild(AValue, [] { return Variant(); });
      return;
    case kNull:
      Rebuild(AValue, [] { return Variant::Null(); });
      return;
    case kBoolean:
      Rebuild(AValue, [&] { return Variant(LoadSigned(AData, ASize) != 0); });
      return;
    case kCurrency:
      Rebuild(AValue, [&] { return Variant(Currency{LoadSigned(AData, ASize)}); });
      return;
    case kInteger:
      Rebuild(AValue, [&] { return Variant(static_cast<int32_t>(LoadSigned(AData, ASize))); });
      return;
    case kInt64:
      Rebuild(AValue, [&] { return Variant(LoadSigned(AData, ASize)); });
      return;
    case kDouble:
      Rebuild(AValue, [&] { return Variant(LoadFloat(AData, ASize)); });
      return;
    case kSingle:
      Rebuild(AValue,
              [&] { return Variant::FromSingle(static_cast<float>(LoadFloat(AData, ASize))); });
      return;
    case kDate:
      Rebuild(AValue, [&] { return Variant::FromDateTime(LoadFloat(AData, ASize)); });
      return;
    case kBoxed:
      UnpackBoxed(AData, AValue);
      return;
    default:
      Rebuild(AValue,
              [&] { return Variant::FromInteger(LoadSigned(AData, ASize), kVarTypeOf[AKind]); });
      return;
  }
}

// The value of a payload of ASize bytes at AData into AValue. A text refills a text variant of
// the same type in place, keeping its buffer, so a walk over rows does not allocate.
[[gnu::always_inline]] inline void UnpackValue(uint8_t AKind, const uint8_t* AData, size_t ASize,
                                               Variant& AValue) {
  if (IsTextKind(AKind)) {  // first: most columns of a list are texts
    const uint16_t type = kVarTypeOf[AKind];
    std::string* text = AValue.VarType() == type ? AValue.TextPtr() : nullptr;
    if (text)
      text->assign(reinterpret_cast<const char*>(AData), ASize);
    else
      NewText(AData, ASize, type, AValue);
    return;
  }
  UnpackOther(AKind, AData, static_cast<unsigned>(ASize), AValue);
}

}  // namespace

// Where the parts of a block are.
struct TPackedRow::TLayout {
  const uint8_t* Kinds = nullptr;
  const uint8_t* Ends = nullptr;
  const uint8_t* Payload = nullptr;
  size_t Count = 0;
  unsigned Width = 1;

  explicit TLayout(const uint8_t* ABlock) {
    Width = 1u << (ABlock[0] & kWidthMask);
    const uint8_t* p = ABlock + 1;
    for (unsigned shift = 0;; shift += 7) {
      Count |= size_t{static_cast<uint8_t>(*p & 0x7F)} << shift;
      if (!(*p++ & 0x80)) break;
    }
    Kinds = p;
    Ends = Kinds + Count;
    Payload = Ends + Count * Width;
  }
  size_t End(size_t ACol) const {
    const uint8_t* p = Ends + ACol * Width;
    if (Width == 1) return *p;
    return static_cast<size_t>(LoadBytes(p, Width));
  }
  size_t Begin(size_t ACol) const { return ACol == 0 ? 0 : End(ACol - 1); }
  // Kind, payload and its length of a column.
  uint8_t Kind(size_t ACol) const { return Kinds[ACol]; }
  const uint8_t* Data(size_t ACol) const { return Payload + Begin(ACol); }
  unsigned Size(size_t ACol) const { return static_cast<unsigned>(End(ACol) - Begin(ACol)); }
  std::string_view Text(size_t ACol) const {
    const size_t begin = Begin(ACol);
    return {reinterpret_cast<const char*>(Payload + begin), End(ACol) - begin};
  }
  const Variant* Boxed(size_t ACol) const { return LoadBoxed(Data(ACol)); }
  int64_t Integer(size_t ACol) const { return LoadSigned(Data(ACol), Size(ACol)); }

  void Unpack(size_t ACol, Variant& AValue) const {
    UnpackValue(Kind(ACol), Data(ACol), Size(ACol), AValue);
  }
};

TPackedRow::TLayout TPackedRow::Layout() const {
  return TLayout(FBlock.get());
}

void TPackedRow::TFreeBlock::operator()(uint8_t* ABlock) const {
  if (ABlock[0] & kHasBoxed) {
    const TLayout layout(ABlock);
    for (size_t i = 0; i < layout.Count; ++i)
      if (layout.Kind(i) == kBoxed)
        std::default_delete<const Variant>()(layout.Boxed(i));  // null while packing failed
  }
  std::default_delete<uint8_t[]>()(ABlock);
}

TPackedRow TPackedRow::Pack(const std::vector<Variant>& ARow, bool AStoredForm) {
  // First pass: each value's kind and the bits and size of its payload.
  struct TItem {
    uint64_t Bits;
    uint32_t Size;
    uint8_t Kind;
  };
  const size_t count = ARow.size();
  TItem local[32];
  std::vector<TItem> spill;
  TItem* items = local;
  if (count > std::size(local)) {
    spill.resize(count);
    items = spill.data();
  }
  size_t payload = 0;
  bool boxed = false;
  for (size_t i = 0; i < count; ++i) {
    const Variant& value = ARow[i];
    TItem& item = items[i];
    item.Kind = KindOf(value.VarType());
    item.Bits = 0;
    if (IsTextKind(item.Kind)) {
      const size_t size = value.TextPtr()->size();
      if (size > std::numeric_limits<uint32_t>::max())
        throw EDatabaseError("Ein Text ist zu lang, um gespeichert zu werden");
      item.Size = static_cast<uint32_t>(size);
    } else if (IsFloatKind(item.Kind)) {
      item.Bits = FloatBits(value.AsFloat());
      item.Size = HighBytes(item.Bits);
      if (item.Size) item.Bits >>= 8 * (8 - item.Size);  // the high bytes become the low ones
    } else if (item.Kind >= kSmallint && item.Kind <= kCurrency) {
      const int64_t v = item.Kind == kBoolean    ? (value.AsBoolean() ? 1 : 0)
                        : item.Kind == kCurrency ? value.AsCurrency().Scaled
                                                 : value.AsInt64();
      item.Bits = static_cast<uint64_t>(v);
      item.Size = SignedBytes(v);
    } else if (item.Kind == kBoxed) {
      item.Size = sizeof(Variant*);
      boxed = true;
    } else {
      item.Size = 0;  // empty and Null: the kind says it all
    }
    payload += item.Size;
  }
  if (payload > std::numeric_limits<uint32_t>::max())
    throw EDatabaseError("Ein Datensatz ist zu groß, um gespeichert zu werden");
  const uint8_t widthCode = payload <= 0xFF ? 0 : (payload <= 0xFFFF ? 1 : 2);
  const unsigned width = 1u << widthCode;
  size_t countBytes = 1;
  for (size_t c = count >> 7; c; c >>= 7) ++countBytes;

  // Second pass: the block, whole before any boxed value is made, so that a failure while
  // boxing frees it cleanly.
  const size_t size = 1 + countBytes + count * (1 + width) + payload;
  TPackedRow row;
  row.FBlock.reset(std::make_unique_for_overwrite<uint8_t[]>(size).release());
  uint8_t* p = row.FBlock.get();
  *p++ =
      static_cast<uint8_t>(widthCode | (boxed ? kHasBoxed : 0) | (AStoredForm ? kStoredForm : 0));
  for (size_t c = count;; c >>= 7) {
    *p++ = static_cast<uint8_t>((c & 0x7F) | (c >> 7 ? 0x80 : 0));
    if (!(c >> 7)) break;
  }
  uint8_t* kinds = p;
  uint8_t* ends = kinds + count;
  uint8_t* data = ends + count * width;
  size_t end = 0;
  for (size_t i = 0; i < count; ++i) {
    const TItem& item = items[i];
    kinds[i] = item.Kind;
    if (IsTextKind(item.Kind)) {
      if (item.Size) std::memcpy(data + end, ARow[i].TextPtr()->data(), item.Size);
    } else if (item.Kind == kBoxed) {
      std::memset(data + end, 0, item.Size);
    } else {
      StoreBytes(data + end, item.Bits, item.Size);
    }
    end += item.Size;
    StoreBytes(ends + i * width, end, width);
  }
  if (boxed) {
    end = 0;
    for (size_t i = 0; i < count; ++i) {
      if (items[i].Kind == kBoxed) {
        const Variant* value = std::make_unique<const Variant>(ARow[i]).release();
        std::memcpy(data + end, &value, sizeof value);  // the block owns it from here
      }
      end += items[i].Size;
    }
  }
  return row;
}

TPackedRow TPackedRow::Clone() const {
  TPackedRow row;
  if (!FBlock) return row;
  const TLayout layout = Layout();
  const uint8_t* end = layout.Payload + (layout.Count ? layout.End(layout.Count - 1) : 0);
  const size_t size = static_cast<size_t>(end - FBlock.get());
  row.FBlock.reset(std::make_unique_for_overwrite<uint8_t[]>(size).release());
  std::memcpy(row.FBlock.get(), FBlock.get(), size);
  if (FBlock[0] & kHasBoxed) {
    // The copy must not share the boxed values: all are nulled first, so that a failure while
    // copying one frees the new block cleanly.
    uint8_t* block = row.FBlock.get();
    const TLayout copy(block);
    auto slot = [&](size_t ACol) { return block + (copy.Data(ACol) - block); };
    for (size_t i = 0; i < copy.Count; ++i)
      if (copy.Kind(i) == kBoxed) std::memset(slot(i), 0, sizeof(Variant*));
    for (size_t i = 0; i < copy.Count; ++i) {
      if (copy.Kind(i) != kBoxed) continue;
      const Variant* value = std::make_unique<const Variant>(*layout.Boxed(i)).release();
      std::memcpy(slot(i), &value, sizeof value);  // the new block owns it from here
    }
  }
  return row;
}

size_t TPackedRow::ColumnCount() const {
  return FBlock ? Layout().Count : 0;
}

bool TPackedRow::StoredForm() const {
  return FBlock && (FBlock[0] & kStoredForm);
}

// Unpack of a whole row, with the offset width known: each end offset is read once.
template <unsigned AWidth>
void UnpackAll(const uint8_t* AKinds, const uint8_t* AEnds, const uint8_t* APayload, size_t ACount,
               Variant* ARow) {
  size_t begin = 0;
  for (size_t i = 0; i < ACount; ++i) {
    const size_t end = static_cast<size_t>(LoadBytes(AEnds + i * AWidth, AWidth));
    UnpackValue(AKinds[i], APayload + begin, end - begin, ARow[i]);
    begin = end;
  }
}

void TPackedRow::Unpack(std::vector<Variant>& ARow) const {
  const TLayout layout = Layout();
  ARow.resize(layout.Count);
  auto* unpack = layout.Width == 1   ? &UnpackAll<1>
                 : layout.Width == 2 ? &UnpackAll<2>
                                     : &UnpackAll<4>;
  unpack(layout.Kinds, layout.Ends, layout.Payload, layout.Count, ARow.data());
}

void TPackedRow::UnpackColumn(size_t ACol, Variant& AValue) const {
  Layout().Unpack(ACol, AValue);
}

uint16_t TPackedRow::ColumnVarType(size_t ACol) const {
  const TLayout layout = Layout();
  const uint8_t kind = layout.Kind(ACol);
  return kind == kBoxed ? layout.Boxed(ACol)->VarType() : kVarTypeOf[kind];
}

bool TPackedRow::ColumnText(size_t ACol, std::string_view& AText) const {
  const TLayout layout = Layout();
  if (!IsTextKind(layout.Kind(ACol))) return false;
  AText = layout.Text(ACol);
  return true;
}

int TPackedRow::CompareColumn(size_t ACol, const Variant& AValue) const {
  const TLayout layout = Layout();
  const uint8_t kind = layout.Kind(ACol);
  if (IsTextKind(kind)) {
    if (const std::string* text = AValue.TextPtr()) return CompareTexts(layout.Text(ACol), *text);
  } else if (IsIntegerKind(kind) && AValue.VarType() != varBoolean && AValue.IsOrdinal()) {
    return Order(layout.Integer(ACol), AValue.AsInt64());
  } else if (kind == kCurrency && AValue.VarType() == varCurrency) {
    return Order(layout.Integer(ACol), AValue.AsCurrency().Scaled);
  }
  Variant value;
  layout.Unpack(ACol, value);
  return CompareFieldValues(value, AValue);
}

int TPackedRow::CompareColumns(const TPackedRow& A, const TPackedRow& B, size_t ACol) {
  const TLayout a = A.Layout(), b = B.Layout();
  const uint8_t aKind = a.Kind(ACol), bKind = b.Kind(ACol);
  if (IsTextKind(aKind) && IsTextKind(bKind)) return CompareTexts(a.Text(ACol), b.Text(ACol));
  if ((IsIntegerKind(aKind) && IsIntegerKind(bKind)) || (aKind == kCurrency && bKind == kCurrency))
    return Order(a.Integer(ACol), b.Integer(ACol));
  Variant aValue, bValue;
  a.Unpack(ACol, aValue);
  b.Unpack(ACol, bValue);
  return CompareFieldValues(aValue, bValue);
}
