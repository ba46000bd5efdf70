// TPictureDlgClient: the client window of the picture frame. It finds the
// picture channel among the view's measurement applications, shows one
// picture at a time, steps and plays through the series (a multimedia timer
// whose callback only posts a message to this window), measures distances
// with the mouse, overlays a 50 um scale bar, deletes pictures in the
// measurement, and prints and exports them.
#pragma once

#include "PictureRecord.h"
#include "PlotraExport.h"

#include <owl/dialog.h>

#include <cstdint>
#include <string>

class pictureZoDataBlock;
class ZoDataBlockBase;
class TTextGadget;
class k_VideoSlider;

class PLOTRA_API TPictureDlgClient : public TDialog {
 public:
  static constexpr int kResourceId = 8000;
  static constexpr uint32_t kFixedInterval = 66;
  static constexpr uint32_t kMinimumInterval = 60;

  TPictureDlgClient(int count, const uint16_t* measApps, TWindow* parent,
                    TResId resId = kResourceId, TModule* module = nullptr);
  ~TPictureDlgClient() override;

  bool EvInitDialog(HWND focus) override;

  // Operations of the frame's commands.
  void SetStatusGadget(TTextGadget* gadget) { m_pStatus = gadget; }
  void SetSlider(k_VideoSlider* slider, const TRect& rect);
  void SetDrawMode(uint16_t mode);
  uint16_t GetDrawMode() const { return m_nDrawMode; }
  void ShowFirst();
  void ShowLast();
  void ShowNext();
  void ShowPrevious();
  void PlayForward() { StartPlayback(+1); }
  void PlayBackward() { StartPlayback(-1); }
  void StopPlayback();
  void SliderMoved();
  bool ShowPictureAtTime(float time, uint16_t measApp);
  void Reload() { LoadPictureData(); }
  void DeleteCurrent();
  void ToggleScale();
  void ToggleFrameRateFile();
  void CopyToClipboard();
  uint16_t GetScale() const { return m_nScale; }
  uint16_t GetFrameRateFile() const { return m_nFrameRateFile; }

  // Printing and export (the save operations ask for a file name first).
  void Print();
  void SaveImage();
  void SaveAllImages();
  void SaveAsAVI();
  // The same without the dialog; they return the number of pictures that
  // could not be written.
  bool SaveImageTo(const char* path);
  int SaveAllImagesTo(const char* path);
  int SaveAsAVITo(const char* path);

  // State, for the frame and for diagnosis.
  int32_t GetCurrent() const { return m_nCurrent; }
  uint32_t GetDataInterval() const { return m_nDataInterval; }
  bool IsPlaying() const { return m_nTimerId != 0; }
  pictureZoDataBlock* GetPictureBlock() const { return m_pPictures; }

  // The interval from times t0 (entry i0) and tj (entry j): (tj - t0) x 1000
  // divided by the number of entries from i0 to j, both included (so playback
  // runs about 10 % fast, as it always has); a time that runs backwards gives
  // the fixed interval; never below 60 ms.
  static uint32_t FrameInterval(float t0, long i0, float tj, long j, uint32_t previous);

 protected:
  void EvPaint();
  void EvSize(uint sizeType, const TSize& size);
  void EvLButtonDown(uint modKeys, const TPoint& point);
  void EvLButtonUp(uint modKeys, const TPoint& point);
  void EvMouseMove(uint modKeys, const TPoint& point);
  LRESULT EvPlaybackStep(WPARAM timerId, LPARAM);

 private:
  void SetMeasApps(int count, const uint16_t* measApps);
  void LoadPictureData();
  void ComputeFrameInterval();
  void ShowCurrent(bool toClipboard = false);
  void ShowRecord(const t_picture& record, bool toClipboard);
  bool DrawPicture(const uint8_t* bytes, uint32_t size, int32_t format, bool toClipboard);
  void DrawScaleBar();
  void UpdateStatusText();
  void Redraw();
  void StepForward();
  void StepBackward();
  bool DeletePictureAtTime(float time);
  void StartPlayback(int direction);
  TRect PictureArea();
  void DestroyBlocks();
  long EntryCount() const;
  // Whether the user may delete pictures of the kept measurement; shows why not.
  bool MayDelete();
  void ShowCompletion(const std::string& text);
  std::string AskFileName(int32_t format, bool avi);

  int32_t m_nPlayDirection = 0;
  uint32_t m_nTimerId = 0;
  uint32_t m_nDataInterval = kMinimumInterval;
  uint16_t m_nFrameRateFile = 0;
  uint16_t m_nDrawMode = 1;
  uint16_t m_nScale = 1;
  uint16_t m_nMeasApp = 0;
  bool m_bSliderReset = true;
  bool m_bTimeLookupBusy = false;
  bool m_bMeasuring = false;
  TPoint m_MeasureStart;
  int32_t m_nCurrent = -1;
  pictureZoDataBlock* m_pPictures = nullptr;
  ZoDataBlockBase* m_pTimes = nullptr;
  TTextGadget* m_pStatus = nullptr;
  TRect m_SliderRect{7, 3, 80, 17};
  k_VideoSlider* m_pSlider = nullptr;
  HWND m_hPreviousCapture = nullptr;

  DECLARE_RESPONSE_TABLE(TPictureDlgClient);
};
