#pragma once
/// \file
/// A header column of the tree-grid: caption, width and alignment of its cells.

#include <Qt>
#include <string>

class TqelVirtualTreeview;

/// A header column of a tree-grid.
class TqelVirtualTreeColumn {
 public:
  /// A column of ATree, which owns it.
  explicit TqelVirtualTreeColumn(TqelVirtualTreeview& ATree) : FTree(&ATree) {}
  virtual ~TqelVirtualTreeColumn();
  TqelVirtualTreeColumn(const TqelVirtualTreeColumn&) = delete;
  TqelVirtualTreeColumn& operator=(const TqelVirtualTreeColumn&) = delete;

  /// @{
  /// The caption in the header.
  const std::string& Text() const { return FText; }
  void SetText(const std::string& AValue);
  /// @}
  /// @{
  /// Width in pixels.
  int Width() const;
  void SetWidth(int AValue);
  /// @}
  /// @{
  /// Horizontal alignment of the column's cells.
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment AValue);
  /// @}
  /// Position among the header's columns.
  int Index() const;
  /// The grid the column belongs to.
  TqelVirtualTreeview& Tree() const { return *FTree; }

 private:
  TqelVirtualTreeview* FTree;
  std::string FText;
  Qt::Alignment FAlignment = Qt::AlignLeft;
};
