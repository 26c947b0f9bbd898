#pragma once
/// \file
/// The dataset layer in one include: field types, fields, field list, field definitions,
/// dataset and client dataset.

#include "platform/db/ClientDataSet.h"
#include "platform/db/DBTypes.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"
#include "platform/db/FormatFloat.h"
