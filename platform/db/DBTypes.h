#pragma once
/// \file
/// Shared vocabulary of the dataset layer: field types, dataset states, alignments and the
/// dataset error class.

#include "platform/rtl/Exception.h"

/// Column types of field definitions and field objects.
enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftMemo
};

/// What a dataset is doing: closed, browsing, editing the current row or filling a new one.
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

/// How a column's text is aligned where it is shown.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

/// Failures of datasets and fields (closed dataset, wrong state, unknown field, ...).
QEL_DECLARE_EXCEPTION(EDatabaseError, Exception);
