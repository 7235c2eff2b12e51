// The OpenGL background module: a QOpenGLWidget that clears and lets the owner draw (baOpenGL)
// or draws the form's back bitmap as a block of pixels (baOpenGLBitmap). Built as a loadable
// module, not part of the controls library.
#include "controls/uDFormGL.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_1_4>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLWidget>

namespace {

// The imaging-subset switches (which a driver without that subset refuses harmlessly) and 3D
// texturing, by number: the 1.4 functions header does not name them all.
constexpr GLenum Convolution1D = 0x8010, Convolution2D = 0x8011, Separable2D = 0x8012, Histogram = 0x8024,
                 MinMax = 0x802E, Texture3D = 0x806F;

class TGLSurface final : public QOpenGLWidget, public TGLBackground {
 public:
  TGLSurface(QWidget* Parent, bool DrawBitmap, const TGLBackgroundHost& Host)
      : QOpenGLWidget(Parent), FDrawBitmap(DrawBitmap), FHost(Host) {
    // Mouse and keys belong to the form and its controls.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

  QWidget* Widget() override { return this; }
  QImage Grab() override { return grabFramebuffer(); }

 protected:
  void paintGL() override {
    auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_4>(context());
    const std::uint32_t c = FHost.Color ? FHost.Color() : 0;
    const auto channel = [c](int Shift) { return float((c >> Shift) & 0xFF) / 255.0f; };
    if (gl == nullptr) {
      // A core profile without the fixed pipeline: the plain colour is all it can show.
      QOpenGLFunctions* f = context()->functions();
      f->glClearColor(channel(0), channel(8), channel(16), 1.0f);
      f->glClear(GL_COLOR_BUFFER_BIT);
      return;
    }
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glClearColor(channel(0), channel(8), channel(16), 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!FDrawBitmap) {
      if (FHost.Paint) FHost.Paint();
      return;
    }
    const std::uint8_t* block = nullptr;
    int w = 0, h = 0;
    if (FHost.Pixels) FHost.Pixels(block, w, h);
    if (block == nullptr || w < 1 || h < 1) return;
    // Nothing between the pixels and the surface.
    for (const GLenum cap : {GLenum(GL_ALPHA_TEST), GLenum(GL_BLEND), GLenum(GL_DEPTH_TEST), GLenum(GL_DITHER),
                             GLenum(GL_FOG), GLenum(GL_LIGHTING), GLenum(GL_COLOR_LOGIC_OP),
                             GLenum(GL_STENCIL_TEST), GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D)})
      gl->glDisable(cap);
    gl->glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    for (const GLenum scale : {GLenum(GL_RED_SCALE), GLenum(GL_GREEN_SCALE), GLenum(GL_BLUE_SCALE),
                               GLenum(GL_ALPHA_SCALE)})
      gl->glPixelTransferf(scale, 1.0f);
    for (const GLenum bias : {GLenum(GL_RED_BIAS), GLenum(GL_GREEN_BIAS), GLenum(GL_BLUE_BIAS),
                              GLenum(GL_ALPHA_BIAS)})
      gl->glPixelTransferf(bias, 0.0f);
    for (const GLenum cap : {Convolution1D, Convolution2D, Separable2D, Histogram, MinMax, Texture3D})
      gl->glDisable(cap);
    while (gl->glGetError() != GL_NO_ERROR) {
    }
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The block is the bottom row first, as OpenGL counts rows; the fourth byte has no meaning,
    // so it does not reach the surface's alpha.
    const qreal ratio = devicePixelRatioF();
    gl->glPixelZoom(float(ratio), float(ratio));
    gl->glWindowPos2i(0, int(height() * ratio) - int(h * ratio));
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    gl->glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, block);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }

 private:
  bool FDrawBitmap;
  TGLBackgroundHost FHost;
};

// Whether this display gives an OpenGL context at all: QOpenGLWidget would only warn and show
// nothing.
bool CanMakeContext(std::string& Error) {
  QOpenGLContext context;
  if (!context.create()) {
    Error = "no OpenGL context can be made on this display";
    return false;
  }
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) {
    Error = "the OpenGL context cannot be made current";
    return false;
  }
  context.doneCurrent();
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TGLBackground* LettrinoCreateGLBackground(
    QWidget* Parent, bool DrawBitmap, const TGLBackgroundHost& Host, std::string& Error) {
  if (!CanMakeContext(Error)) return nullptr;
  return new TGLSurface(Parent, DrawBitmap, Host);
}
