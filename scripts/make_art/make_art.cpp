// Draws the pictures of the Kelunord MONITOR windows into a directory:
// banners and backgrounds as JPEG, icons and glyphs as PNG with transparency.
// With a second directory, the same pictures in the formats the Win32 windows
// draw with no image library: 24-bit BMP for the opaque pictures, ICO (with
// its alpha channel) for the transparent ones.
// Usage: make_art <output directory> [<Win32 output directory>]
//        (run with QT_QPA_PLATFORM=offscreen)
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

// The blues shared by both banners and the settings strip, so a change here recolours all three;
// kCyan serves the second word of the title.
const QColor kDeepBlue(18, 44, 88);
const QColor kBlue(27, 68, 120);
const QColor kLightBlue(64, 132, 206);
const QColor kCyan(120, 210, 255);

// main sets these before the first picture is drawn and Save reads them; g_win holds a chosen
// directory only when g_withWin is true.
QDir g_out;
QDir g_win;
bool g_withWin = false;

// A failed write ends the whole program with status 1, so callers need no check; pictures written
// earlier stay on disk.
void Write(const QImage& img, const QString& path, const char* format, int quality) {
  if (!img.save(path, format, quality)) {
    std::fprintf(stderr, "make_art: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

QImage Canvas(int w, int h, bool transparent) {
  // A new QImage holds undefined pixels, so the fill is needed even when the picture is painted
  // over completely.
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(transparent ? Qt::transparent : Qt::white);
  return img;
}

// The ending of the name picks the formats: banner.jpg is written as JPEG at quality 92 and as
// banner.bmp, icon_help.png as PNG and as icon_help.ico. A name with another ending would get PNG
// content.
void Save(const QImage& img, const QString& name) {
  const bool jpeg = name.endsWith(".jpg");
  const QImage out = jpeg ? img.convertToFormat(QImage::Format_RGB32) : img;
  Write(out, g_out.filePath(name), jpeg ? "JPG" : "PNG", jpeg ? 92 : -1);
  std::printf("%s %dx%d\n", qPrintable(name), img.width(), img.height());
  if (!g_withWin) return;
  const QString stem = name.left(name.lastIndexOf('.'));
  // RGB888 has three bytes per pixel and no alpha, which suits the opaque BMP. The other branch
  // goes to plain ARGB32, which undoes the premultiplied colours and keeps the alpha for the ICO.
  if (jpeg) Write(img.convertToFormat(QImage::Format_RGB888), g_win.filePath(stem + ".bmp"), "BMP", -1);
  else Write(img.convertToFormat(QImage::Format_ARGB32), g_win.filePath(stem + ".ico"), "ICO", -1);
}

// The painter is destroyed when this returns, which ends painting on the image; Save must come
// after it, not inside f.
void Draw(QImage& img, const std::function<void(QPainter&)>& f) {
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  f(p);
}

QFont Font(int pixels, bool bold = true, const char* family = "DejaVu Sans") {
  QFont f(family);
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// A fiscal printer seen from the front: body, paper slot, a receipt coming out.
void DrawPrinter(QPainter& p, const QRectF& r, const QColor& body, const QColor& edge) {
  // Positions and sizes are fractions of r, so one drawing serves from the 14-pixel tray icon to
  // the 160-pixel background.
  const qreal w = r.width(), h = r.height();
  QPainterPath paper;
  // The paper reaches down to 45% of the height and the body starts at 36%, so the body, painted
  // later, hides the lower end and the paper seems to come out of it.
  paper.addRect(QRectF(r.x() + w * 0.28, r.y(), w * 0.44, h * 0.45));
  // The lower bound keeps the outline visible on small icons: at w = 14 the division gives 0.35
  // and 0.6 is used, at w = 160 it gives 4.
  p.setPen(QPen(QColor(150, 150, 150), qMax<qreal>(0.6, w / 40)));
  p.setBrush(Qt::white);
  p.drawPath(paper);
  p.setPen(QPen(QColor(170, 170, 170), qMax<qreal>(0.5, w / 50)));
  for (int i = 1; i <= 3; ++i) {
    const qreal y = r.y() + h * 0.08 * i;
    // In a 14-pixel square these lines would lie about 1.1 pixels apart and blur together, so
    // narrow drawings leave them out.
    if (w >= 24) p.drawLine(QPointF(r.x() + w * 0.33, y), QPointF(r.x() + w * 0.67, y));
  }
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, body.lighter(135));
  g.setColorAt(1, body.darker(120));
  p.setPen(QPen(edge, qMax<qreal>(0.8, w / 28)));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(r.x() + w * 0.04, r.y() + h * 0.36, w * 0.92, h * 0.5), w * 0.08, w * 0.08);
  p.setBrush(edge.darker(130));
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(r.x() + w * 0.22, r.y() + h * 0.42, w * 0.56, h * 0.07));
  p.setBrush(QColor(90, 220, 120));
  p.drawEllipse(QRectF(r.x() + w * 0.74, r.y() + h * 0.62, w * 0.1, w * 0.1));
  p.setBrush(edge);
  p.drawRect(QRectF(r.x() + w * 0.12, r.y() + h * 0.86, w * 0.76, h * 0.08));
}

void DrawBannerBase(QPainter& p, const QSize& s) {
  QLinearGradient g(0, 0, s.width(), s.height());
  g.setColorAt(0, kDeepBlue);
  g.setColorAt(0.6, kBlue);
  g.setColorAt(1, kLightBlue);
  p.fillRect(QRect(QPoint(0, 0), s), g);
  // Soft arcs, a hint of a paper tape rolling by.
  p.setPen(QPen(QColor(255, 255, 255, 28), 14));
  p.setBrush(Qt::NoBrush);
  // The centre lies below the image: with a height of 81 it is at y = 129.6 with a radius of
  // 113.4, so just the top of the ellipse shows, from y = 16.2 down.
  p.drawEllipse(QPointF(s.width() * 0.78, s.height() * 1.6), s.width() * 0.35, s.height() * 1.4);
  p.setPen(QPen(QColor(255, 255, 255, 18), 6));
  p.drawEllipse(QPointF(s.width() * 0.9, -s.height() * 0.6), s.width() * 0.3, s.height() * 1.2);
  p.fillRect(QRect(0, s.height() - 3, s.width(), 3), QColor(250, 190, 40));
}

void DrawTitle(QPainter& p, int x, int baseline, int size) {
  p.setFont(Font(size, true));
  p.setPen(Qt::white);
  p.drawText(x, baseline, "Kelunord");
  // The width is measured with the trailing space and in the same font as the drawn word, so the
  // second word starts one space after the first at any size.
  const int w = QFontMetrics(Font(size, true)).horizontalAdvance("Kelunord ");
  p.setPen(kCyan);
  p.drawText(x + w, baseline, "MONITOR");
}

void Banner() {
  QImage img = Canvas(468, 81, false);
  Draw(img, [](QPainter& p) {
    // The size repeats the Canvas call above; the two must change together, or the stripe no
    // longer sits on the bottom edge.
    DrawBannerBase(p, {468, 81});
    DrawPrinter(p, QRectF(14, 12, 54, 54), QColor(225, 232, 242), QColor(60, 80, 110));
    DrawTitle(p, 82, 44, 28);
    p.setFont(Font(12, false));
    p.setPen(QColor(220, 232, 250));
    p.drawText(84, 64, "Comunicação remota com a impressora fiscal");
  });
  Save(img, "banner.jpg");
}

void Background() {
  QImage img = Canvas(465, 174, false);
  Draw(img, [](QPainter& p) {
    QLinearGradient g(0, 0, 0, 174);
    g.setColorAt(0, QColor(34, 78, 138));
    g.setColorAt(1, QColor(14, 38, 78));
    p.fillRect(QRect(0, 0, 465, 174), g);
    // A large faint printer on the right, with a receipt tape.
    p.setOpacity(0.10);
    DrawPrinter(p, QRectF(290, 10, 160, 160), Qt::white, Qt::white);
    // Opacity applies to everything painted after it, so it goes back to full before the line,
    // which has its own faint alpha.
    p.setOpacity(1);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawLine(20, 170, 445, 170);
  });
  Save(img, "background.jpg");
}

void RunButton(const QString& name, const QString& text, const QColor& base, bool play) {
  // The button becomes a JPEG with no transparency, so the corners outside the rounded rectangle
  // stay white.
  QImage img = Canvas(96, 44, false);
  Draw(img, [&](QPainter& p) {
    QRectF r(2, 2, 92, 40);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.lighter(140));
    g.setColorAt(0.5, base);
    g.setColorAt(1, base.darker(130));
    p.setPen(QPen(base.darker(160), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(r, 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (play) {
      QPolygonF tri({QPointF(14, 12), QPointF(30, 22), QPointF(14, 32)});
      p.drawPolygon(tri);
    } else {
      p.drawRoundedRect(QRectF(13, 13, 18, 18), 2, 2);
    }
    p.setFont(Font(16, true));
    p.setPen(Qt::white);
    p.drawText(QRectF(36, 2, 56, 40), Qt::AlignVCenter | Qt::AlignLeft, text);
  });
  Save(img, name);
}

QPainterPath GearPath(QPointF c, qreal outer, qreal inner, int teeth) {
  QPainterPath path;
  for (int i = 0; i < teeth * 2; ++i) {
    const qreal a0 = (i * M_PI) / teeth, a1 = ((i + 1) * M_PI) / teeth;
    const qreal r = (i % 2 == 0) ? outer : inner;
    const QPointF p0 = c + QPointF(r * qCos(a0), r * qSin(a0));
    const QPointF p1 = c + QPointF(r * qCos(a1), r * qSin(a1));
    if (i == 0) path.moveTo(p0);
    else path.lineTo(p0);
    path.lineTo(p1);
  }
  // The last step ends on the inner radius at 360 degrees; closing draws the final flank back to
  // the first outer point.
  path.closeSubpath();
  return path;
}

void Icons32() {
  QImage gear = Canvas(32, 32, true);
  Draw(gear, [](QPainter& p) {
    QRadialGradient g(QPointF(13, 12), 18);
    g.setColorAt(0, QColor(235, 238, 245));
    g.setColorAt(1, QColor(140, 150, 170));
    p.setPen(QPen(QColor(60, 70, 90), 1.2));
    p.setBrush(g);
    QPainterPath path = GearPath({16, 16}, 14.5, 11, 8);
    QPainterPath hole;
    hole.addEllipse(QPointF(16, 16), 4.5, 4.5);
    // Subtracting the hole leaves its pixels transparent, so whatever lies behind shows through; a
    // circle painted on top would have to match the background colour.
    p.drawPath(path.subtracted(hole));
  });
  Save(gear, "icon_config.png");

  QImage printer = Canvas(32, 32, true);
  Draw(printer, [](QPainter& p) { DrawPrinter(p, QRectF(1, 1, 30, 30), QColor(220, 228, 240), QColor(50, 70, 100)); });
  Save(printer, "icon_test.png");

  QImage help = Canvas(32, 32, true);
  Draw(help, [](QPainter& p) {
    QRadialGradient g(QPointF(12, 11), 20);
    g.setColorAt(0, QColor(120, 190, 255));
    g.setColorAt(1, QColor(20, 90, 190));
    p.setPen(QPen(QColor(10, 50, 120), 1.2));
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(Qt::white);
    p.setFont(Font(21, true));
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, "?");
  });
  Save(help, "icon_help.png");

  QImage exitIcon = Canvas(32, 32, true);
  Draw(exitIcon, [](QPainter& p) {
    // An open door and an arrow leaving through it.
    p.setPen(QPen(QColor(90, 50, 20), 1.2));
    p.setBrush(QColor(190, 120, 60));
    p.drawRect(QRectF(4, 3, 15, 26));
    p.setBrush(QColor(120, 70, 30));
    p.drawPolygon(QPolygonF({QPointF(4, 3), QPointF(12, 6), QPointF(12, 31), QPointF(4, 29)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    p.drawPolygon(QPolygonF({QPointF(15, 13), QPointF(23, 13), QPointF(23, 8), QPointF(31, 16), QPointF(23, 24),
                             QPointF(23, 19), QPointF(15, 19)}));
  });
  Save(exitIcon, "icon_exit.png");
}

// Fixed coordinates for a 16-pixel canvas: the disc fills the lower right corner around (12, 12),
// and the bar and the triangle are placed about that point. The white outline separates it from
// the printer beneath, so call it after TrayShape.
void Badge(QPainter& p, const QColor& c, bool noEntry) {
  p.setPen(QPen(Qt::white, 0.8));
  p.setBrush(c);
  p.drawEllipse(QRectF(8.2, 8.2, 7.6, 7.6));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  if (noEntry) p.drawRect(QRectF(9.8, 11.3, 4.4, 1.4));
  else p.drawPolygon(QPolygonF({QPointF(10.6, 9.9), QPointF(14, 12), QPointF(10.6, 14.1)}));
}

void TrayShape(QPainter& p) {
  // The blue shape of the tray icons: a small printer.
  DrawPrinter(p, QRectF(0, 0, 14, 14), QColor(70, 130, 220), QColor(20, 50, 120));
}

void ImageList() {
  QImage flask = Canvas(16, 16, true);
  Draw(flask, [](QPainter& p) {
    QPainterPath path;
    path.moveTo(6, 1.5);
    path.lineTo(10, 1.5);
    path.lineTo(10, 6);
    path.lineTo(14.5, 14.5);
    path.lineTo(1.5, 14.5);
    path.lineTo(6, 6);
    path.closeSubpath();
    p.setPen(QPen(QColor(40, 60, 90), 1));
    p.setBrush(QColor(230, 240, 250));
    p.drawPath(path);
    QPainterPath liquid;
    // The upper corners lie on the glass: its right side runs from (10, 6) to (14.5, 14.5), which
    // at y = 10.5 gives x = 12.4, and the left side mirrors it at 3.6.
    liquid.moveTo(3.6, 10.5);
    liquid.lineTo(12.4, 10.5);
    liquid.lineTo(14, 14);
    liquid.lineTo(2, 14);
    liquid.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 190, 90));
    p.drawPath(liquid);
  });
  Save(flask, "il0_flask.png");

  QImage chip = Canvas(16, 16, true);
  Draw(chip, [](QPainter& p) {
    p.setPen(QPen(QColor(160, 160, 160), 1));
    for (int i = 0; i < 4; ++i) {
      // Four pins a side, at 4.5, 6.8, 9.1 and 11.4; the body from 3 to 13 is painted afterwards
      // and its outline covers their inner ends.
      const qreal c = 4.5 + i * 2.3;
      p.drawLine(QPointF(c, 0.5), QPointF(c, 3));
      p.drawLine(QPointF(c, 13), QPointF(c, 15.5));
      p.drawLine(QPointF(0.5, c), QPointF(3, c));
      p.drawLine(QPointF(13, c), QPointF(15.5, c));
    }
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(QColor(45, 45, 50));
    p.drawRect(QRectF(3, 3, 10, 10));
    p.setBrush(QColor(200, 170, 60));
    p.drawEllipse(QRectF(4.5, 4.5, 2, 2));
  });
  Save(chip, "il1_chip.png");

  QImage cross = Canvas(16, 16, true);
  Draw(cross, [](QPainter& p) {
    p.setPen(QPen(QColor(200, 20, 20), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  });
  Save(cross, "il2_exit.png");

  QImage stopped = Canvas(16, 16, true);
  Draw(stopped, [](QPainter& p) {
    TrayShape(p);
    Badge(p, QColor(215, 25, 25), true);
  });
  Save(stopped, "il3_stopped.png");

  QImage running = Canvas(16, 16, true);
  Draw(running, [](QPainter& p) {
    TrayShape(p);
    Badge(p, QColor(20, 170, 40), false);
  });
  Save(running, "il4_running.png");
}

void Pictures() {
  QImage printer = Canvas(64, 64, true);
  Draw(printer, [](QPainter& p) { DrawPrinter(p, QRectF(2, 2, 60, 60), QColor(225, 232, 242), QColor(50, 70, 100)); });
  Save(printer, "printer.png");

  QImage app = Canvas(32, 32, true);
  Draw(app, [](QPainter& p) { DrawPrinter(p, QRectF(1, 1, 30, 30), QColor(70, 130, 220), QColor(20, 50, 120)); });
  Save(app, "app_icon.png");

  QImage ok = Canvas(16, 16, true);
  Draw(ok, [](QPainter& p) {
    p.setPen(QPen(QColor(20, 150, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
  });
  Save(ok, "glyph_ok.png");

  QImage cancel = Canvas(16, 16, true);
  Draw(cancel, [](QPainter& p) {
    p.setPen(QPen(QColor(200, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  });
  Save(cancel, "glyph_cancel.png");

  QImage about = Canvas(375, 86, false);
  Draw(about, [](QPainter& p) {
    DrawBannerBase(p, {375, 86});
    DrawPrinter(p, QRectF(14, 14, 56, 56), QColor(225, 232, 242), QColor(60, 80, 110));
    DrawTitle(p, 84, 46, 26);
    p.setFont(Font(12, false));
    p.setPen(QColor(220, 232, 250));
    // The version is painted into the picture, so a new version needs this text changed and the
    // program run again.
    p.drawText(86, 66, "versão 2.15");
  });
  Save(about, "about_banner.jpg");

  QImage side = Canvas(47, 217, false);
  Draw(side, [](QPainter& p) {
    QLinearGradient g(0, 0, 0, 217);
    g.setColorAt(0, kLightBlue);
    g.setColorAt(1, kDeepBlue);
    p.fillRect(QRect(0, 0, 47, 217), g);
    DrawPrinter(p, QRectF(7, 8, 33, 33), QColor(225, 232, 242), QColor(60, 80, 110));
    p.save();
    // Moving before turning makes (31, 206) the start of a baseline that runs upwards. Turned
    // first, the same translation would land at (206, -31), outside the strip.
    p.translate(31, 206);
    p.rotate(-90);
    p.setFont(Font(15, true));
    p.setPen(Qt::white);
    p.drawText(0, 0, "Configurações");
    p.restore();
  });
  Save(side, "settings_side.jpg");
}

}  // namespace

int main(int argc, char** argv) {
  // Text drawing needs the application object, so it comes first. It also removes the Qt options
  // it knows from argc and argv, so the count below sees the program's own arguments.
  QGuiApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_art <output directory> [<Win32 output directory>]\n");
    return 2;
  }
  g_out = QDir(QString::fromLocal8Bit(argv[1]));
  if (!g_out.mkpath(".")) return 1;
  if (argc == 3) {
    g_withWin = true;
    g_win = QDir(QString::fromLocal8Bit(argv[2]));
    if (!g_win.mkpath(".")) return 1;
  }
  Banner();
  Background();
  RunButton("start.jpg", "Start", QColor(30, 150, 50), true);
  RunButton("stop.jpg", "Stop", QColor(200, 40, 40), false);
  Icons32();
  ImageList();
  Pictures();
  return 0;
}
