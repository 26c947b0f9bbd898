/*
 * Holds the single settings object, created on first use and shared by reference.
 */
#include "platform/rtl/FormatSettings.h"

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}
