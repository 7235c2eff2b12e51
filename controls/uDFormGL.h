// The OpenGL surface behind a form's baOpenGL and baOpenGLBitmap backgrounds. It lives in a
// module of its own (GLModuleName), opened by the form only when a form asks for an OpenGL
// background, so that Qt's OpenGL libraries stay out of every other start. Only Qt and the
// standard library cross this boundary.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

// What the surface asks of its form, on the form's thread, inside its paint.
struct TGLBackgroundHost {
  // baOpenGL: the owner's drawing, with the context current and the surface cleared to the
  // form's colour.
  std::function<void()> Paint;
  // baOpenGLBitmap: the back bitmap, bottom row first, bytes R, G, B and an unused fourth;
  // Block nullptr when there is none.
  std::function<void(const std::uint8_t*& Block, int& Width, int& Height)> Pixels;
  // The form's colour as 0x00BBGGRR (red in the low byte).
  std::function<std::uint32_t()> Color;
};

// A child widget that covers its form beneath the form's controls.
class TGLBackground {
 public:
  virtual ~TGLBackground() = default;
  virtual QWidget* Widget() = 0;
  // Draws the surface now and gives its pixels (what the screen shows of it).
  virtual QImage Grab() = 0;
};

// The module's one entry point. DrawBitmap: baOpenGLBitmap, else baOpenGL. nullptr, with the
// reason in Error, when no OpenGL context can be made on this display.
using TCreateGLBackground = TGLBackground* (*)(QWidget* Parent, bool DrawBitmap, const TGLBackgroundHost& Host,
                                               std::string& Error);
constexpr const char* GLBackgroundEntry = "LettrinoCreateGLBackground";
constexpr const char* GLModuleName = "lettrino-opengl.so";
