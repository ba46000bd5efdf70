// Frame windows: TFrameWindow keeps one client window filling its client
// area; TDecoratedFrame adds decorations (control bar, status bar) along its
// edges and gives the client what remains.
#pragma once

#include <owl/window.h>

#include <vector>

class TFrameWindow : public TWindow {
 public:
  // The frame takes the client window as its child (may be null).
  TFrameWindow(TWindow* parent, const char* title = nullptr, TWindow* clientWnd = nullptr,
               bool shrinkToClient = false, TModule* module = nullptr);

  TWindow* GetClientWindow() const { return ClientWnd; }
  // Replaces the client window and returns the old one (not deleted, no longer a child).
  virtual TWindow* SetClientWindow(TWindow* clientWnd);
  void SetupWindow() override;
  void EvSize(uint sizeType, const TSize& size);
  // Places the client (and decorations) in the client area.
  virtual void Layout();

 protected:
  TWindow* ClientWnd = nullptr;
  DECLARE_RESPONSE_TABLE(TFrameWindow);
};

class TDecoratedFrame : public TFrameWindow {
 public:
  enum TLocation { None = 0, Top, Bottom, Left, Right };

  TDecoratedFrame(TWindow* parent, const char* title, TWindow* clientWnd,
                  bool trackMenuSelection = false, TModule* module = nullptr);

  // Adds a decoration along an edge (the frame takes it as its child and
  // deletes it); created at once when the frame exists.
  virtual void Insert(TWindow& decoration, TLocation location = Top);
  // Takes a decoration away again (the caller deletes it).
  void Remove(TWindow& decoration);
  void Layout() override;
  bool TrackMenuSelection() const { return TrackMenu; }

 private:
  struct TDecoration {
    TWindow* Window;
    TLocation Location;
  };
  std::vector<TDecoration> Decorations;
  bool TrackMenu;
};
