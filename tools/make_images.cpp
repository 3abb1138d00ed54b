// Draws the program's pictures into a folder (assets/Images in the source tree):
//   BarNormal.png, BarHot.png, BarDisabled.png  eleven 24 x 24 toolbar images in one strip:
//       0 New, 1 Edit, 2 Delete, 3 Print, 4 Email, 5 Options, 6 Help, 7 Exit, 8 Previous,
//       9 Next, 10 Save
//   Ventaro.png (64 x 64), Ventaro256.png      the program icon
//   Backup.png, Restore.png (48 x 48)          headings of the backup and restore pages
//   ExportBanner.png (604 x 88)                the top of the export wizard
// The strips have a transparent background and never use the colour keys of the image
// lists (255,255,255 and 254,254,254) inside a picture.
//
// Usage: make_images <folder>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Colours of the set.
const QColor kInk(55, 71, 79);
const QColor kPaper(250, 250, 248);
const QColor kPaperEdge(120, 144, 156);
const QColor kBlue(30, 136, 229);
const QColor kDarkBlue(21, 101, 192);
const QColor kGreen(67, 160, 71);
const QColor kRed(229, 57, 53);
const QColor kOrange(251, 140, 0);
const QColor kGrey(144, 164, 174);
const QColor kDarkGrey(84, 110, 122);

using Painter = std::function<void(QPainter&)>;

// Round joins and caps keep the thin outlines from showing sharp spikes at path corners and line
// ends.
QPen Pen(const QColor& c, double width = 1.0) {
  QPen pen(c, width);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// The gradient runs from the top edge of r to its bottom edge, so only the rectangle's top and
// bottom matter for the fill. Its left edge and width do not change the result.
QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}

// A sheet of paper with a folded corner, in a 24 x 24 space.
void Sheet(QPainter& p, const QRectF& r, bool lines = true) {
  // The fold is a fixed 5 units. It is sized for the 24 x 24 space, so a bigger sheet needs a
  // scaled painter, as the export banner uses.
  const double fold = 5;
  QPainterPath sheet;
  sheet.moveTo(r.left(), r.top());
  sheet.lineTo(r.right() - fold, r.top());
  sheet.lineTo(r.right(), r.top() + fold);
  sheet.lineTo(r.right(), r.bottom());
  sheet.lineTo(r.left(), r.bottom());
  sheet.closeSubpath();
  p.setPen(Pen(kPaperEdge));
  p.setBrush(Vertical(r, kPaper, QColor(232, 236, 239)));
  p.drawPath(sheet);
  QPainterPath corner;
  corner.moveTo(r.right() - fold, r.top());
  corner.lineTo(r.right() - fold, r.top() + fold);
  corner.lineTo(r.right(), r.top() + fold);
  // The corner is drawn after the sheet so it covers the fold. The path is left open; filling it
  // joins its ends and makes the triangle.
  p.setBrush(QColor(207, 216, 220));
  p.drawPath(corner);
  if (lines) {
    p.setPen(Pen(QColor(176, 190, 197)));
    // Ruled lines start 7 below the top and repeat every 3 while they stay more than 2 above the
    // bottom. For top 2.5 and bottom 20.5 this gives lines at 9.5, 12.5 and 15.5; 18.5 is not
    // below 18.5, so it is not drawn.
    for (double y = r.top() + 7; y < r.bottom() - 2; y += 3)
      p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
  }
}

void Badge(QPainter& p, QPointF centre, double radius, const QColor& colour) {
  // The gradient's centre sits up and to the left of the circle by a third of the radius. Its
  // spread is 1.4 radii, which gives a highlight that fades to a darker lower right.
  QRadialGradient g(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
  g.setColorAt(0, colour.lighter(130));
  g.setColorAt(1, colour.darker(110));
  p.setPen(Pen(colour.darker(140)));
  p.setBrush(g);
  p.drawEllipse(centre, radius, radius);
}

void DrawNew(QPainter& p) {
  Sheet(p, QRectF(4.5, 2.5, 13, 18));
  Badge(p, QPointF(17, 17), 5.5, kGreen);
  // The plus is drawn after the badge so it lies on top of it. Each arm reaches 3 units from the
  // badge centre, inside its 5.5 radius.
  p.setPen(Pen(kPaper, 2));
  p.drawLine(QPointF(17, 14), QPointF(17, 20));
  p.drawLine(QPointF(14, 17), QPointF(20, 17));
}

void DrawEdit(QPainter& p) {
  Sheet(p, QRectF(3.5, 2.5, 13, 18));
  p.save();
  // Qt's y axis points down, so a 45 degree turn is clockwise. Local +y then points to the lower
  // left, where the tip at 8.5 ends up. The eraser at -11 points to the upper right.
  p.translate(15, 13);
  p.rotate(45);
  // A pencil lying from lower left to upper right.
  QRectF body(-2.5, -9, 5, 13);
  p.setPen(Pen(QColor(191, 54, 12)));
  p.setBrush(Vertical(QRectF(-2.5, 0, 5, 1), kOrange, kOrange));
  p.drawRect(body);
  p.setBrush(QColor(244, 143, 177));
  p.drawRect(QRectF(-2.5, -11, 5, 2));
  QPainterPath tip;
  tip.moveTo(-2.5, 4);
  tip.lineTo(2.5, 4);
  tip.lineTo(0, 8.5);
  tip.closeSubpath();
  p.setBrush(QColor(255, 224, 178));
  p.drawPath(tip);
  p.setBrush(kInk);
  // The lead shares the tip's apex at (0, 8.5). It is drawn without a pen so the outline does not
  // round it off.
  p.setPen(Qt::NoPen);
  QPainterPath lead;
  lead.moveTo(-0.9, 6.9);
  lead.lineTo(0.9, 6.9);
  lead.lineTo(0, 8.5);
  lead.closeSubpath();
  p.drawPath(lead);
  // Restoring drops the pencil's translation and rotation, so any drawing added after this line
  // uses plain icon coordinates again.
  p.restore();
}

void DrawDelete(QPainter& p) {
  // A waste bin with a red mark.
  QPainterPath body;
  // The bin's bottom edge is narrower than its top, which makes it taper.
  body.moveTo(6, 8);
  body.lineTo(18, 8);
  body.lineTo(16.8, 21.5);
  body.lineTo(7.2, 21.5);
  body.closeSubpath();
  p.setPen(Pen(kDarkGrey));
  p.setBrush(Vertical(QRectF(6, 8, 12, 14), QColor(176, 190, 197), kGrey));
  p.drawPath(body);
  p.setPen(Pen(kDarkGrey));
  for (double x : {9.5, 12.0, 14.5}) p.drawLine(QPointF(x, 10.5), QPointF(x, 19.5));
  p.setBrush(QColor(120, 144, 156));
  p.drawRoundedRect(QRectF(4.5, 5, 15, 3), 1, 1);
  // The handle is only an outline, because the brush is cleared before it is drawn.
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(9.5, 2.5, 5, 2.5), 1, 1);
  Badge(p, QPointF(17.5, 17.5), 4.5, kRed);
  // The cross arms run 1.7 units out from the badge centre in each direction, well inside its 4.5
  // radius.
  p.setPen(Pen(kPaper, 1.6));
  p.drawLine(QPointF(15.8, 15.8), QPointF(19.2, 19.2));
  p.drawLine(QPointF(19.2, 15.8), QPointF(15.8, 19.2));
}

void DrawPrint(QPainter& p) {
  p.setPen(Pen(kPaperEdge));
  p.setBrush(kPaper);
  // The paper in the tray is drawn first. The body drawn next covers its lower part from y 8.5
  // down, so only its top shows above the printer.
  p.drawRect(QRectF(6.5, 2.5, 11, 8));
  p.setPen(Pen(kInk));
  p.setBrush(Vertical(QRectF(2.5, 8.5, 19, 9), QColor(120, 144, 156), QColor(69, 90, 100)));
  p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
  p.setPen(Pen(kPaperEdge));
  p.setBrush(kPaper);
  p.drawRect(QRectF(6.5, 14.5, 11, 7));
  p.setPen(Pen(QColor(176, 190, 197)));
  p.drawLine(QPointF(8.5, 17.5), QPointF(15.5, 17.5));
  p.drawLine(QPointF(8.5, 19.5), QPointF(13.5, 19.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(129, 199, 132));
  // The light is drawn without a pen so it stays a small solid dot on the body.
  p.drawEllipse(QPointF(18.5, 11.5), 1.1, 1.1);
}

void DrawEmail(QPainter& p) {
  QRectF r(2.5, 5.5, 19, 13);
  p.setPen(Pen(kDarkBlue));
  p.setBrush(Vertical(r, kPaper, QColor(227, 242, 253)));
  p.drawRoundedRect(r, 1.5, 1.5);
  p.setPen(Pen(kDarkBlue));
  // The two flap lines run from the upper corners and meet at (12, 13). The lighter lines below
  // suggest the lower folds.
  p.drawLine(QPointF(3, 6.5), QPointF(12, 13));
  p.drawLine(QPointF(21, 6.5), QPointF(12, 13));
  p.setPen(Pen(QColor(144, 202, 249)));
  p.drawLine(QPointF(3.5, 17.5), QPointF(9.5, 12.5));
  p.drawLine(QPointF(20.5, 17.5), QPointF(14.5, 12.5));
}

void DrawOptions(QPainter& p) {
  const QPointF c(12, 12);
  QPainterPath gear;
  const int teeth = 8;
  // The loop makes 2 x teeth segments, each covering pi/8 of the circle. Even segments lie at
  // radius 10.2, which forms a tooth, and odd ones at 7.6, which forms a gap. For example, i = 0
  // spans -11.25 to 11.25 degrees at 10.2, and i = 1 spans 11.25 to 33.75 degrees at 7.6. Each
  // segment is a straight chord. The step between radii at a shared angle forms a tooth's radial
  // side.
  for (int i = 0; i < teeth * 2; ++i) {
    const double a0 = (i - 0.5) * M_PI / teeth;
    const double a1 = (i + 0.5) * M_PI / teeth;
    const double r = i % 2 == 0 ? 10.2 : 7.6;
    QPointF p0 = c + QPointF(std::cos(a0) * r, std::sin(a0) * r);
    QPointF p1 = c + QPointF(std::cos(a1) * r, std::sin(a1) * r);
    if (i == 0)
      gear.moveTo(p0);
    else
      gear.lineTo(p0);
    gear.lineTo(p1);
  }
  gear.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(c, 3.2, 3.2);
  p.setPen(Pen(kInk));
  QRadialGradient g(c - QPointF(3, 3), 14);
  g.setColorAt(0, QColor(176, 190, 197));
  g.setColorAt(1, QColor(96, 125, 139));
  p.setBrush(g);
  // The hole is subtracted from the gear rather than painted over it, so the centre stays
  // transparent.
  p.drawPath(gear.subtracted(hole));
}

void DrawHelp(QPainter& p) {
  Badge(p, QPointF(12, 12), 9.5, kBlue);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(15);
  f.setBold(true);
  p.setFont(f);
  // The pen colour sets the text colour. The text box is shifted half a unit down, so the mark
  // centres on (12, 12.5).
  p.setPen(kPaper);
  p.drawText(QRectF(2, 2.5, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
}

void DrawExit(QPainter& p) {
  // A door frame, the door standing open, and an arrow leaving.
  p.setPen(Pen(kInk));
  p.setBrush(QColor(236, 239, 241));
  p.drawRect(QRectF(3.5, 2.5, 11, 19));
  QPainterPath door;
  door.moveTo(3.5, 2.5);
  door.lineTo(10.5, 4.5);
  // The door's free edge runs from 4.5 down to 23, lower than the frame's 21.5 bottom. This makes
  // the door look as if it swings toward the viewer.
  door.lineTo(10.5, 23);
  door.lineTo(3.5, 21.5);
  door.closeSubpath();
  p.setBrush(Vertical(QRectF(3.5, 2.5, 7, 20), QColor(161, 136, 127), QColor(109, 76, 65)));
  p.drawPath(door);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 213, 79));
  p.drawEllipse(QPointF(9, 13), 0.9, 0.9);
  QPainterPath arrow;
  // The arrow's tail starts at x 12, inside the frame, and its tip reaches x 22.
  arrow.moveTo(12, 10.5);
  arrow.lineTo(17, 10.5);
  arrow.lineTo(17, 7.5);
  arrow.lineTo(22, 12.5);
  arrow.lineTo(17, 17.5);
  arrow.lineTo(17, 14.5);
  arrow.lineTo(12, 14.5);
  arrow.closeSubpath();
  p.setPen(Pen(QColor(27, 94, 32)));
  p.setBrush(Vertical(QRectF(12, 7.5, 10, 10), QColor(102, 187, 106), kGreen));
  p.drawPath(arrow);
}

void Arrow(QPainter& p, bool left) {
  QPainterPath arrow;
  // The path points left, with its tip at (3, 12). For the right-pointing arrow, the translate and
  // scale map x to 24 - x, so the tip lands at 21. The gradient only changes down the image, so
  // mirroring leaves it looking the same.
  arrow.moveTo(3, 12);
  arrow.lineTo(11, 4);
  arrow.lineTo(11, 8.5);
  arrow.lineTo(20.5, 8.5);
  arrow.lineTo(20.5, 15.5);
  arrow.lineTo(11, 15.5);
  arrow.lineTo(11, 20);
  arrow.closeSubpath();
  p.save();
  if (!left) {
    p.translate(24, 0);
    p.scale(-1, 1);
  }
  p.setPen(Pen(kDarkBlue));
  p.setBrush(Vertical(QRectF(3, 4, 18, 16), QColor(100, 181, 246), kBlue));
  p.drawPath(arrow);
  p.restore();
}

void DrawPrevious(QPainter& p) { Arrow(p, true); }
void DrawNext(QPainter& p) { Arrow(p, false); }

void DrawSave(QPainter& p) {
  QPainterPath disk;
  // The cut at the upper right, from (18, 3.5) to (20.5, 6), gives the disk its clipped corner.
  disk.moveTo(3.5, 3.5);
  disk.lineTo(18, 3.5);
  disk.lineTo(20.5, 6);
  disk.lineTo(20.5, 20.5);
  disk.lineTo(3.5, 20.5);
  disk.closeSubpath();
  p.setPen(Pen(QColor(13, 71, 161)));
  p.setBrush(Vertical(QRectF(3.5, 3.5, 17, 17), QColor(66, 165, 245), kDarkBlue));
  p.drawPath(disk);
  p.setPen(Pen(kPaperEdge));
  p.setBrush(kPaper);
  p.drawRect(QRectF(6.5, 12.5, 11, 8));
  p.setPen(Pen(QColor(176, 190, 197)));
  p.drawLine(QPointF(8.5, 15.5), QPointF(15.5, 15.5));
  p.drawLine(QPointF(8.5, 17.5), QPointF(15.5, 17.5));
  p.setPen(Pen(QColor(96, 125, 139)));
  p.setBrush(QColor(207, 216, 220));
  p.drawRect(QRectF(7.5, 3.5, 8, 5.5));
  p.setBrush(QColor(96, 125, 139));
  p.setPen(Qt::NoPen);
  // The dark slot sits inside the shutter drawn just before it, so the two must stay in this
  // order.
  p.drawRect(QRectF(12.5, 4.5, 2, 3.5));
}

QImage Blank(int width, int height) {
  // A premultiplied format is used for painting. Callers that edit pixels convert it to plain
  // ARGB32 first.
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Keeps every visible pixel off the image lists' colour keys.
void AvoidKeys(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      QRgb px = line[x];
      // Only fully opaque pixels that are within 1 of white in every channel are changed. They
      // become 252, 252, 252. Partly transparent pixels are left as they are. The image must be
      // plain ARGB32, because the scan line is read as QRgb.
      if (qAlpha(px) == 255 && qRed(px) >= 254 && qGreen(px) >= 254 && qBlue(px) >= 254)
        line[x] = qRgb(252, 252, 252);
    }
  }
}

enum class Look { Normal, Hot, Disabled };

QImage Strip(const std::vector<Painter>& icons, Look look) {
  // Each icon takes a 24-pixel-wide cell, with index i starting at x = 24 * i. The strip's width
  // is therefore 24 times the number of icons.
  QImage strip = Blank(24 * static_cast<int>(icons.size()), 24);
  for (size_t i = 0; i < icons.size(); ++i) {
    QImage icon = Blank(24, 24);
    {
      QPainter p(&icon);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      icons[i](p);
    }
    // Converting to plain ARGB32 gives straight colour values, which qGray, qRgba and QColor
    // expect.
    icon = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 24; ++y) {
      auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
      for (int x = 0; x < 24; ++x) {
        const QRgb px = line[x];
        const int a = qAlpha(px);
        if (a == 0) continue;
        if (look == Look::Disabled) {
          // Grey, light and a little faded.
          const int g = qGray(px);
          // Grey values map into the range 150 to 230: black becomes 150 and white becomes 230.
          // Alpha drops to three quarters, so a fully opaque pixel becomes 191.
          const int v = 150 + g * 80 / 255;
          line[x] = qRgba(v, v, v, a * 3 / 4);
        } else if (look == Look::Hot) {
          QColor c = QColor::fromRgba(px);
          float h, s, l, alpha;
          c.getHslF(&h, &s, &l, &alpha);
          // Saturation grows by 12 percent, capped at 1. Lightness grows by 8 percent plus 0.02,
          // capped at 0.97; for example, 0.5 becomes 0.56. A Normal look leaves the pixels
          // unchanged.
          c.setHslF(h, std::min(1.0f, s * 1.12f), std::min(0.97f, l * 1.08f + 0.02f), alpha);
          line[x] = c.rgba();
        }
      }
    }
    QPainter p(&strip);
    p.drawImage(static_cast<int>(i) * 24, 0, icon);
  }
  // The colour-key check runs last, on the finished strip. Compositing or the Hot brightening may
  // produce near-white pixels, and this catches them. Each strip painter has already been
  // destroyed at the end of its loop pass.
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  AvoidKeys(strip);
  return strip;
}

QImage ProgramIcon(int size) {
  QImage image = Blank(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Everything is drawn in a 64-unit space and scaled to the requested size. At 256 the scale is
  // 4, so the tile covers pixels 12 to 244.
  p.scale(size / 64.0, size / 64.0);
  const QRectF tile(3, 3, 58, 58);
  QLinearGradient g(tile.topLeft(), tile.bottomRight());
  g.setColorAt(0, QColor(41, 182, 246));
  g.setColorAt(1, QColor(13, 71, 161));
  p.setPen(QPen(QColor(10, 60, 130), 1.5));
  p.setBrush(g);
  p.drawRoundedRect(tile, 12, 12);
  // A client card behind a bold V.
  p.setPen(Qt::NoPen);
  // The card is white at an alpha of 60, so the tile's gradient shows through it.
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawRoundedRect(QRectF(12, 14, 40, 28), 4, 4);
  QPainterPath v;
  v.moveTo(14, 13);
  v.lineTo(24, 13);
  v.lineTo(32, 38);
  v.lineTo(40, 13);
  v.lineTo(50, 13);
  v.lineTo(37, 51);
  v.lineTo(27, 51);
  v.closeSubpath();
  p.setPen(QPen(QColor(10, 60, 130, 120), 1));
  p.setBrush(QColor(250, 250, 250));
  p.drawPath(v);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 202, 40));
  p.drawEllipse(QPointF(47, 47), 6, 6);
  return image;
}

void Cylinder(QPainter& p, const QRectF& r) {
  // The rim ellipse is 16 percent of the height. For a height of 30, it is 4.8 high.
  const double rim = r.height() * 0.16;
  QPainterPath body;
  body.moveTo(r.left(), r.top() + rim / 2);
  body.lineTo(r.left(), r.bottom() - rim / 2);
  // Qt's arc angles count anticlockwise from three o'clock, with 270 at the bottom. A 180-degree
  // sweep from 180 therefore traces the lower half of the bottom ellipse.
  body.arcTo(QRectF(r.left(), r.bottom() - rim, r.width(), rim), 180, 180);
  body.lineTo(r.right(), r.top() + rim / 2);
  body.closeSubpath();
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, QColor(120, 144, 156));
  g.setColorAt(0.45, QColor(207, 216, 220));
  g.setColorAt(1, QColor(84, 110, 122));
  p.setPen(Pen(QColor(55, 71, 79), 1.2));
  p.setBrush(g);
  p.drawPath(body);
  p.setBrush(QColor(176, 190, 197));
  // The top ellipse is drawn after the body so it covers the straight top edge where the path
  // closes.
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), rim));
  p.setPen(Pen(QColor(96, 125, 139), 1));
  p.setBrush(Qt::NoBrush);
  for (double t : {0.36, 0.62}) {
    const double y = r.top() + r.height() * t;
    // drawArc takes angles in sixteenths of a degree. These bands are the lower half-ellipses at
    // 36 and 62 percent of the height.
    p.drawArc(QRectF(r.left(), y - rim / 2, r.width(), rim), 180 * 16, 180 * 16);
  }
}

QImage BackupPicture(bool restore) {
  QImage image = Blank(48, 48);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The data on the left, the archive box on the right, an arrow between them.
  Cylinder(p, QRectF(3.5, 8.5, 19, 30));
  QRectF box(28.5, 22.5, 17, 17);
  p.setPen(Pen(QColor(121, 85, 72), 1.2));
  p.setBrush(Vertical(box, QColor(255, 204, 128), QColor(239, 154, 54)));
  p.drawRect(box);
  p.setBrush(QColor(255, 224, 178));
  p.drawRect(QRectF(27, 19.5, 20, 4));
  p.setPen(Pen(QColor(121, 85, 72), 1));
  p.drawLine(QPointF(37, 24), QPointF(37, 30));
  QPainterPath arrow;
  // The arrow points right along y = 0, from x 0 to its tip at 17.
  arrow.moveTo(0, -2.6);
  arrow.lineTo(9, -2.6);
  arrow.lineTo(9, -7);
  arrow.lineTo(17, 0);
  arrow.lineTo(9, 7);
  arrow.lineTo(9, 2.6);
  arrow.lineTo(0, 2.6);
  arrow.closeSubpath();
  p.save();
  if (restore) {
    // For restore, the mirror maps x to 37 - x, so the arrow spans 37 back to 20 and points from
    // the box toward the cylinder. For backup it spans 17 to 34 and points toward the box.
    p.translate(37, 12);
    p.scale(-1, 1);
  } else {
    p.translate(17, 12);
  }
  const QColor colour = restore ? kBlue : kGreen;
  p.setPen(Pen(colour.darker(150), 1.2));
  p.setBrush(Vertical(QRectF(0, -7, 17, 14), colour.lighter(135), colour));
  p.drawPath(arrow);
  p.restore();
  return image;
}

QImage ExportBanner() {
  const int w = 604, h = 88;
  QImage image(w, h, QImage::Format_ARGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Light on the left, where the summary labels stand; the picture on the right.
  QLinearGradient g(0, 0, w, 0);
  g.setColorAt(0, QColor(250, 251, 253));
  g.setColorAt(0.55, QColor(236, 243, 250));
  g.setColorAt(1, QColor(187, 222, 251));
  // The image is not cleared on creation. This opaque fill covers every pixel before anything else
  // is drawn.
  p.fillRect(image.rect(), g);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 5; ++i) {
    p.setBrush(QColor(144, 202, 249, 40 + i * 12));
    // Five circles are drawn, largest first. Their radius goes from 120 down to 40, and their
    // alpha rises from 40 to 88, so each smaller circle deepens the colour near the right edge.
    p.drawEllipse(QPointF(w - 40 + i * 6, h / 2.0), 120.0 - i * 20, 120.0 - i * 20);
  }
  // A small table turning into a file.
  p.save();
  // With this offset, the table starts 190 pixels from the right edge and 14 from the top.
  p.translate(w - 190, 14);
  QRectF table(0, 6, 62, 50);
  p.setPen(Pen(QColor(69, 90, 100), 1.2));
  p.setBrush(QColor(250, 250, 248));
  p.drawRect(table);
  p.setBrush(kBlue);
  p.drawRect(QRectF(0, 6, 62, 11));
  p.setPen(Pen(QColor(176, 190, 197), 1));
  for (double y = 28; y < 56; y += 11) p.drawLine(QPointF(0.5, y), QPointF(61.5, y));
  // Rows are drawn at 28, 39 and 50. Columns are drawn at 21 and 41.5, since 62 fails the bound.
  // This gives three columns under the blue header.
  for (double x = 21; x < 62; x += 20.5) p.drawLine(QPointF(x, 17), QPointF(x, 55.5));
  QPainterPath arrow;
  arrow.moveTo(72, 26);
  arrow.lineTo(88, 26);
  arrow.lineTo(88, 19);
  arrow.lineTo(101, 31);
  arrow.lineTo(88, 43);
  arrow.lineTo(88, 36);
  arrow.lineTo(72, 36);
  arrow.closeSubpath();
  p.setPen(Pen(QColor(27, 94, 32), 1.2));
  p.setBrush(Vertical(QRectF(72, 19, 29, 24), QColor(129, 199, 132), kGreen));
  p.drawPath(arrow);
  p.translate(112, 0);
  // The 24-unit sheet helper is scaled 2.6 times, so the 17 x 22 sheet comes out at about 44 x 57
  // pixels. Its ruled lines fall at 7.5 to 19.5 in sheet units, under the label.
  p.scale(2.6, 2.6);
  Sheet(p, QRectF(1.5, 0.5, 17, 22), true);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(5);
  f.setBold(true);
  p.setFont(f);
  p.setPen(kDarkBlue);
  p.drawText(QRectF(1.5, 13, 17, 8), Qt::AlignCenter, QStringLiteral("CSV"));
  p.restore();
  p.setPen(QPen(QColor(144, 164, 174), 1));
  // The line along the bottom row marks the banner's lower edge.
  p.drawLine(0, h - 1, w, h - 1);
  return image;
}

bool Save(const QImage& image, const QString& folder, const char* name) {
  const QString path = folder + "/" + name;
  // On failure, the error names the full path and the function returns false. On success, the path
  // and pixel size are printed.
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "make_images: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the output folder, is required. Any other count exits with status 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_images <folder>\n");
    return 2;
  }
  // The last argument 0 keeps any platform the caller has already set. It must come before the
  // application object is created, because that is when the platform is chosen. The application
  // object is needed for text drawing.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // The order here sets each icon's index in the strips. It must match the numbering in the header
  // comment.
  const std::vector<Painter> icons = {DrawNew,      DrawEdit,    DrawDelete, DrawPrint,
                                      DrawEmail,    DrawOptions, DrawHelp,   DrawExit,
                                      DrawPrevious, DrawNext,    DrawSave};
  // The chain stops at the first write that fails, so later files are not written, and the program
  // exits with status 1.
  bool ok = Save(Strip(icons, Look::Normal), folder, "BarNormal.png") &&
            Save(Strip(icons, Look::Hot), folder, "BarHot.png") &&
            Save(Strip(icons, Look::Disabled), folder, "BarDisabled.png") &&
            Save(ProgramIcon(64), folder, "Ventaro.png") &&
            Save(ProgramIcon(256), folder, "Ventaro256.png") &&
            Save(BackupPicture(false), folder, "Backup.png") &&
            Save(BackupPicture(true), folder, "Restore.png") &&
            Save(ExportBanner(), folder, "ExportBanner.png");
  return ok ? 0 : 1;
}
