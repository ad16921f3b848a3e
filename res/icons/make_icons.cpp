// Draws the program's icon and button pictures into PNG files. Run once by hand after
// changing the artwork: rimbalo_make_icons <folder>.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&, double w, double h)>;

// Renders one picture of `w` x `h` pixels and saves it as `name`.png in `dir`.
void Save(const QDir& dir, const QString& name, int w, int h, const Draw& draw) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, w, h);
  p.end();
  image.save(dir.filePath(name + ".png"));
}

// The application icon: a three-year bar chart with a trend line on a white tile.
void AppIcon(QPainter& p, double w, double h) {
  const double m = w / 16.0;
  p.setPen(QPen(QColor(60, 70, 90), std::max(1.0, w / 32.0)));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(m / 2, m / 2, w - m, h - m), 2 * m, 2 * m);
  const QColor colours[] = {QColor(200, 60, 50), QColor(60, 110, 200), QColor(70, 160, 80)};
  const double heights[] = {0.45, 0.62, 0.78};
  const double barW = (w - 4 * m) / 4.2;
  for (int i = 0; i < 3; ++i) {
    const double x = 2 * m + i * barW * 1.35;
    const double top = h - 2 * m - (h - 4 * m) * heights[i];
    p.setPen(Qt::NoPen);
    p.setBrush(colours[i]);
    p.drawRect(QRectF(x, top, barW, h - 2 * m - top));
  }
  p.setPen(QPen(QColor(240, 160, 0), std::max(1.5, w / 14.0), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(2 * m, h * 0.55), QPointF(w - 2 * m, h * 0.2));
}

// A yellow folder.
void Folder(QPainter& p, double w, double h) {
  p.setPen(QPen(QColor(150, 110, 20), 1));
  p.setBrush(QColor(250, 210, 90));
  QPainterPath path;
  path.moveTo(1.5, 3.5);
  path.lineTo(6.5, 3.5);
  path.lineTo(8, 5);
  path.lineTo(w - 1.5, 5);
  path.lineTo(w - 1.5, h - 2.5);
  path.lineTo(1.5, h - 2.5);
  path.closeSubpath();
  p.drawPath(path);
  p.setBrush(QColor(255, 230, 140));
  p.drawRect(QRectF(1.5, 7, w - 3, h - 9.5));
}

// A green start flag on a pole.
void Flag(QPainter& p, double w, double h) {
  p.setPen(QPen(QColor(90, 90, 90), 2));
  p.drawLine(QPointF(w * 0.3, 2), QPointF(w * 0.3, h - 1));
  QPainterPath flag;
  flag.moveTo(w * 0.3 + 1, 3);
  flag.cubicTo(w * 0.5, 1, w * 0.6, 7, w * 0.9, 4);
  flag.lineTo(w * 0.9, 13);
  flag.cubicTo(w * 0.6, 16, w * 0.5, 10, w * 0.3 + 1, 12);
  flag.closeSubpath();
  p.setPen(QPen(QColor(20, 110, 40), 1));
  p.setBrush(QColor(60, 180, 80));
  p.drawPath(flag);
}

// A red circle with a white cross: leave.
void End(QPainter& p, double w, double h) {
  p.setPen(QPen(QColor(150, 30, 30), 1));
  p.setBrush(QColor(220, 60, 50));
  p.drawEllipse(QRectF(1, 1, w - 2, h - 2));
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5, 5), QPointF(w - 5, h - 5));
  p.drawLine(QPointF(w - 5, 5), QPointF(5, h - 5));
}

// A check box, ticked or empty.
void Box(QPainter& p, double w, double h, bool ticked) {
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2.5, 2.5, w - 5, h - 5));
  if (!ticked) return;
  p.setPen(QPen(QColor(20, 120, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(5, 8), QPointF(7.5, 10.5), QPointF(11.5, 5)}));
}

// A blue disc with a white letter.
void Letter(QPainter& p, double w, double h, const QString& letter) {
  p.setPen(QPen(QColor(30, 70, 150), 1));
  p.setBrush(QColor(60, 120, 210));
  p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
  QFont font("DejaVu Sans");
  font.setPixelSize(static_cast<int>(h * 0.75));
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, letter);
}

// A green tick: confirm.
void Ok(QPainter& p, double w, double h) {
  p.setPen(QPen(QColor(30, 140, 50), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(2.5, h * 0.55), QPointF(w * 0.4, h - 3), QPointF(w - 2.5, 3)}));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  // 16, 32, 48 and 256 for the window; the others for the desktop's icon theme.
  for (int size : {256, 128, 64, 48, 32, 24, 22, 16}) {
    Save(dir, QStringLiteral("app_%1").arg(size), size, size, AppIcon);
  }
  Save(dir, "IDB_FOLDER32", 16, 16, Folder);
  Save(dir, "IDB_FLAG32", 30, 22, Flag);
  Save(dir, "IDB_END_32", 16, 16, End);
  Save(dir, "IDB_ON32", 16, 16, [](QPainter& p, double w, double h) { Box(p, w, h, true); });
  Save(dir, "IDB_OFF32", 16, 16, [](QPainter& p, double w, double h) { Box(p, w, h, false); });
  Save(dir, "IDB_VER32", 17, 17, [](QPainter& p, double w, double h) { Letter(p, w, h, "i"); });
  Save(dir, "IDB_HELP_32", 16, 16, [](QPainter& p, double w, double h) { Letter(p, w, h, "?"); });
  Save(dir, "IDB_OK32", 16, 16, Ok);
  return 0;
}
