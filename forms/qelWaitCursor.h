#pragma once
/// \file
/// The hourglass: shown while a long operation of a form runs, restored however it ends.

/// Shows the wait cursor while the object lives (see the file comment); objects nest.
class TqelWaitCursor {
 public:
  /// Shows the wait cursor over the whole application.
  TqelWaitCursor();
  /// @{
  /// Restores the cursor that was shown before.
  ~TqelWaitCursor();
  TqelWaitCursor(const TqelWaitCursor&) = delete;
  TqelWaitCursor& operator=(const TqelWaitCursor&) = delete;
  /// @}
};
