// A loaded module (exe or dll): the instance whose resources dialogs, bitmaps
// and strings come from, and under which window classes are registered.
#pragma once

#include <owl/defs.h>

class TModule {
 public:
  // Wraps an instance handle. The module does not free the library unless
  // it was loaded by the name constructor.
  TModule(const char* name, HINSTANCE instance);
  explicit TModule(HINSTANCE instance);
  // Loads the library by file name; IsLoaded() tells whether that worked.
  explicit TModule(const char* fileName);
  virtual ~TModule();

  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  HINSTANCE GetHandle() const { return Handle; }
  HINSTANCE GetInstance() const { return Handle; }
  operator HINSTANCE() const { return Handle; }
  bool IsLoaded() const { return Handle != nullptr; }
  const char* GetName() const { return Name.c_str(); }
  std::string GetModuleFileName() const;

  HBITMAP LoadBitmap(TResId id) const { return ::LoadBitmapA(Handle, id); }
  HICON LoadIcon(TResId id) const { return ::LoadIconA(Handle, id); }
  HCURSOR LoadCursor(TResId id) const { return ::LoadCursorA(Handle, id); }
  HMENU LoadMenu(TResId id) const { return ::LoadMenuA(Handle, id); }
  HACCEL LoadAccelerators(TResId id) const { return ::LoadAcceleratorsA(Handle, id); }
  HRSRC FindResource(TResId id, LPCSTR type) const { return ::FindResourceA(Handle, id, type); }
  // Copies string resource id into buffer (at most size - 1 characters, always
  // terminated); returns the length copied, 0 when the string does not exist.
  int LoadString(uint id, char* buffer, int size) const;
  std::string LoadString(uint id) const;

  // The module of the image (exe or dll) that linked this library: windows and
  // dialogs made without a module belong to it.
  static TModule& Default();

 private:
  std::string Name;
  HINSTANCE Handle = nullptr;
  bool OwnsLibrary = false;
};

// Module to use for `module`: itself when given, the default module otherwise.
inline TModule& ModuleOrDefault(TModule* module) { return module ? *module : TModule::Default(); }
