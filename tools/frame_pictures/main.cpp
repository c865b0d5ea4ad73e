// Draws the frame sequences the views animate, all in one run:
//   frame_pictures <images-dir> <title-dir> --heads <name:frames>... --titles <name:frames>...
// The AI teacher's heads go to <images-dir>/ai/<name><i>.png (182 x 182), and for every
// title picture <title-dir>/<name>@2x.svg its animated title icon to
// <images-dir>/gif/<name><i>.png (216 x 90): the title with a shine passing over it and a
// sparkle that has gone by the last frame, which the view holds for ten seconds.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QtConcurrent>
#include <QtMath>
#include <atomic>
#include <cstdio>
#include <functional>

namespace {

// Side of the square head pictures, in pixels. Only the image size and the horizontal centre
// follow from it; heights, the speech bubble and the Zs use fixed coordinates meant for 182.
constexpr int headSize = 182;
const QColor accent(0x1e, 0xf9, 0xff);
const QColor deepBlue(0x2f, 0x6b, 0xff);
const QColor ink(0x0b, 0x1f, 0x4d);

// How the head looks in one frame.
struct Pose
{
    qreal bob = 0;          // pixels down
    qreal tilt = 0;         // degrees, clockwise
    // Must stay above zero, as drawHead divides by its square root.
    qreal squash = 1;       // height factor (width follows inversely)
    // Ignored while happyEyes is set; below 0.15 the eye is drawn as a closed lid.
    qreal eyeOpen = 1;      // 0 closed .. 1 open
    bool happyEyes = false; // ^ ^
    QPointF look;           // pupils' offset
    qreal mouth = 0;        // 0 a smile .. 1 wide open
    qreal tassel = 0;       // degrees of the cap's tassel
    qreal glow = 0.5;       // the halo behind, 0..1
    qreal blush = 0;
    std::function<void(QPainter &)> overlay; // drawn over the head, unturned
};

// A sine whose phase counts whole turns, giving -1..1. A sequence loops without a jump as long as
// its phase is multiplied by whole numbers only.
qreal wave(qreal phase)
{
    return std::sin(2 * M_PI * phase);
}
// Eases from 0 to 1 with no speed at either end, and clamps t first, so callers may pass values
// outside 0..1. For example, 0.25 gives about 0.156 and 0.5 gives 0.5.
qreal smooth(qreal t)
{
    t = qBound(0.0, t, 1.0);
    return t * t * (3 - 2 * t);
}

// Paints from back to front, so the order of the parts matters. The halo is drawn before the
// painter is moved and therefore stays still while the head bobs and tilts; from the ears on,
// coordinates are relative to the head's centre.
void drawHead(QPainter &p, const Pose &pose)
{
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPointF centre(headSize / 2.0, 100);

    // The halo.
    QRadialGradient halo(centre, 84);
    QColor inner = accent;
    inner.setAlphaF(0.18 + 0.22 * pose.glow);
    halo.setColorAt(0, inner);
    halo.setColorAt(0.7, QColor(accent.red(), accent.green(), accent.blue(), int(40 * pose.glow)));
    halo.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, 86, 80);

    p.save();
    // The painter applies these to a point in reverse: squash first, then tilt, then bob. The head
    // is thus squashed along its own axis even when tilted. A squash of 0.88 widens it by about
    // 1.07, keeping its area.
    p.translate(centre + QPointF(0, pose.bob));
    p.rotate(pose.tilt);
    p.scale(1 / std::sqrt(pose.squash), pose.squash);

    // Ears.
    p.setBrush(deepBlue);
    p.drawRoundedRect(QRectF(-62, -12, 14, 30), 6, 6);
    p.drawRoundedRect(QRectF(48, -12, 14, 30), 6, 6);

    // The head: a rounded block, light at the top.
    QLinearGradient face(0, -48, 0, 48);
    face.setColorAt(0, QColor(0xff, 0xff, 0xff));
    face.setColorAt(1, QColor(0xc9, 0xe6, 0xff));
    p.setBrush(face);
    p.setPen(QPen(QColor(0x8c, 0xc8, 0xff), 2));
    p.drawRoundedRect(QRectF(-52, -44, 104, 88), 34, 34);

    // The visor the eyes shine through.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(-40, -26, 80, 42), 20, 20);

    // Eyes.
    const qreal eyeY = -6;
    for (qreal side : {-1.0, 1.0}) {
        // Both eyes shift together: a look of (1.5, -2) puts them at (-16.5, -8) and (19.5, -8).
        const QPointF eye(side * 18 + pose.look.x(), eyeY + pose.look.y());
        if (pose.happyEyes) {
            QPainterPath arc;
            arc.moveTo(eye + QPointF(-8, 3));
            arc.quadTo(eye + QPointF(0, -9), eye + QPointF(8, 3));
            p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(arc);
            // The shapes that follow are filled without an outline, so the pen has to be cleared
            // again after each stroked eye.
            p.setPen(Qt::NoPen);
        } else if (pose.eyeOpen < 0.15) {
            QPainterPath line;
            line.moveTo(eye + QPointF(-8, 0));
            line.quadTo(eye + QPointF(0, 5), eye + QPointF(8, 0));
            p.setPen(QPen(accent, 3.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(line);
            p.setPen(Qt::NoPen);
        } else {
            p.setBrush(accent);
            p.drawEllipse(eye, 8, 9 * pose.eyeOpen);
            p.setBrush(Qt::white);
            p.drawEllipse(eye + QPointF(2.5, -3 * pose.eyeOpen), 2.6, 2.6 * pose.eyeOpen);
        }
    }

    // Cheeks.
    if (pose.blush > 0) {
        p.setBrush(QColor(0xff, 0x7a, 0xb0, int(150 * pose.blush)));
        p.drawEllipse(QPointF(-34, 26), 8, 4.5);
        p.drawEllipse(QPointF(34, 26), 8, 4.5);
    }

    // Mouth: a smile that opens.
    p.setBrush(QColor(0x2f, 0x6b, 0xff));
    QPainterPath mouth;
    // Moves only the lower lip. A quadratic curve gets halfway to its control point, so at mouth 0
    // the lips are at 27 and 25.5 in the middle, a thin smile; at mouth 1 the lower one drops to
    // 32.
    const qreal open = 2 + 10 * pose.mouth;
    mouth.moveTo(-11, 24);
    mouth.quadTo(0, 24 + open + 4, 11, 24);
    mouth.quadTo(0, 24 + 3, -11, 24);
    p.drawPath(mouth);

    // The teacher's cap, its tassel swinging.
    p.save();
    p.translate(0, -46);
    p.setBrush(ink);
    QPolygonF board({QPointF(-44, -6), QPointF(0, -22), QPointF(44, -6), QPointF(0, 10)});
    p.drawPolygon(board);
    p.drawRoundedRect(QRectF(-24, -6, 48, 14), 4, 4);
    p.setBrush(deepBlue);
    p.drawEllipse(QPointF(0, -6), 4, 3);
    // Puts the origin on the cap's button, so that the tassel turns about the point it hangs from.
    p.translate(0, -6);
    p.rotate(pose.tassel);
    p.setPen(QPen(QColor(0xff, 0xd3, 0x6b), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), QPointF(34, 6));
    p.drawLine(QPointF(34, 6), QPointF(36, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd3, 0x6b));
    p.drawRoundedRect(QRectF(32, 20, 8, 10), 3, 3);
    p.restore();

    p.restore();
    // The head's transform has been undone by now, so overlays draw in plain picture coordinates.
    if (pose.overlay)
        pose.overlay(p);
}

void drawDots(QPainter &p, qreal phase)
{
    // A small speech bubble with three dots taking turns.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(118, 16, 56, 30), 15, 15);
    QPolygonF tail({QPointF(126, 40), QPointF(120, 54), QPointF(138, 44)});
    p.drawPolygon(tail);
    for (int k = 0; k < 3; ++k) {
        // Four rounds per cycle, each dot a sixth of a round behind the one before. Cutting off
        // the negative half lets a dot rest between hops: at phase 1/16 the lifts are 1, 0.5 and
        // 0.
        const qreal lift = std::max(0.0, wave(phase * 4 - k / 6.0));
        QColor c = deepBlue;
        c.setAlphaF(0.45 + 0.55 * lift);
        p.setBrush(c);
        p.drawEllipse(QPointF(132 + 14 * k, 31 - 4 * lift), 4.5, 4.5);
    }
}

void drawSleep(QPainter &p, qreal phase, qreal presence)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    for (int k = 0; k < 3; ++k) {
        // The Zs run a third of a cycle apart, each growing and rising as t goes from 0 to 1. The
        // wrap back to 0 isn't seen, because the sine below makes a Z transparent at both ends.
        const qreal t = std::fmod(phase + k / 3.0, 1.0);
        const qreal alpha = presence * std::sin(M_PI * t);
        if (alpha <= 0.01)
            continue;
        font.setPixelSize(int(11 + 9 * t));
        p.setFont(font);
        QColor c(255, 255, 255);
        c.setAlphaF(alpha);
        p.setPen(c);
        p.drawText(QPointF(130 + 20 * t + 4 * wave(t), 62 - 36 * t), QStringLiteral("Z"));
    }
}

void drawStar(QPainter &p, QPointF at, qreal radius, const QColor &color)
{
    QPainterPath star;
    // Eight corners, 45 degrees apart and starting straight up, alternate between the full radius
    // and 0.35 of it, which makes a star with four points.
    for (int k = 0; k < 8; ++k) {
        const qreal r = k % 2 ? radius * 0.35 : radius;
        const qreal a = M_PI / 4 * k - M_PI / 2;
        const QPointF v = at + QPointF(std::cos(a) * r, std::sin(a) * r);
        if (k == 0)
            star.moveTo(v);
        else
            star.lineTo(v);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(star);
}

void drawBurst(QPainter &p, qreal t)
{
    // Little stars flying out from the head and fading.
    if (t <= 0 || t >= 1)
        return;
    const QPointF centre(headSize / 2.0, 96);
    for (int k = 0; k < 7; ++k) {
        // Fans the seven stars around straight up, 0.42 radians apart, so the outermost are about
        // 72 degrees to either side. They travel from 46 to 86 pixels from the centre.
        const qreal a = -M_PI / 2 + (k - 3) * 0.42;
        const qreal reach = 46 + 40 * smooth(t);
        QColor c = k % 2 ? QColor(0xff, 0xd3, 0x6b) : accent;
        c.setAlphaF(1 - t);
        drawStar(p, centre + QPointF(std::cos(a) * reach, std::sin(a) * reach), 5 + 4 * (1 - t), c);
    }
}

using PoseOf = std::function<Pose(int frame, int frames)>;

// Idle: breathing, a look around and one blink per cycle.
Pose idlePose(int i, int n)
{
    // Frames count from 1, and the phase stops one step short of 1: the last frame leads into the
    // first instead of repeating it.
    const qreal phase = qreal(i - 1) / n;
    Pose pose;
    pose.bob = 3 * wave(phase);
    pose.tilt = 2 * wave(phase + 0.25);
    pose.look = QPointF(2.5 * wave(phase), 0);
    pose.tassel = 6 * wave(2 * phase);
    pose.glow = 0.45 + 0.2 * wave(phase);
    // With 40 frames the middle falls on frame 29, fully closed; its neighbours are a third open,
    // the next two thirds, and three frames away the eyes are open again.
    const qreal blink = qAbs(phase - 0.7) * n; // frames from the blink's middle
    pose.eyeOpen = blink < 3 ? blink / 3 : 1;
    return pose;
}

// Answering: speaking, eyes bright, the dots of a reply on their way.
Pose loadingPose(int i, int n)
{
    const qreal phase = qreal(i - 1) / n;
    Pose pose;
    pose.bob = 2 * wave(2 * phase);
    pose.look = QPointF(1.5, -2);
    // Eight mouth movements per cycle need enough frames to show: with 8 frames every one would
    // land on the same half-open mouth.
    pose.mouth = 0.5 + 0.5 * wave(8 * phase);
    pose.tassel = 8 * wave(4 * phase);
    pose.glow = 0.7 + 0.3 * wave(4 * phase);
    // The phase is captured by value because the overlay runs after this function has returned.
    pose.overlay = [phase](QPainter &p) { drawDots(p, phase); };
    return pose;
}

// No action: the eyes close over the first five frames, then the head dozes, snoring Zs;
// frames 6 to the last loop.
Pose noActionPose(int i, int n)
{
    Pose pose;
    constexpr int closing = 5;
    if (i <= closing) {
        // Runs over 0, 0.25, 0.5, 0.75 and 1 before easing, so eyeOpen goes 1, 0.84, 0.5, 0.16, 0.
        const qreal t = smooth(qreal(i - 1) / (closing - 1));
        pose.eyeOpen = 1 - t;
        pose.tilt = 7 * t;
        pose.bob = 3 * t;
        pose.glow = 0.45 - 0.2 * t;
        return pose;
    }
    // Frame 6 has phase 0, where tilt, bob and glow equal those of frame 5, so dozing carries on
    // from there. The division is by more than zero, since this line is reached only when i, and
    // so n, exceeds 5.
    const qreal phase = qreal(i - closing - 1) / (n - closing);
    pose.eyeOpen = 0;
    pose.tilt = 7 + 1.5 * wave(phase);
    pose.bob = 3 + 2.5 * wave(phase);
    pose.tassel = -6 + 4 * wave(phase);
    pose.glow = 0.25 + 0.1 * wave(phase);
    pose.overlay = [phase](QPainter &p) { drawSleep(p, phase, 1); };
    return pose;
}

// Clicked: a happy hop with squash and stretch and a burst of stars, back at rest by the end.
Pose clickPose(int i, int n)
{
    // Divides by n - 1, so that the last frame reaches exactly 1, the resting end of a sequence
    // that doesn't loop. This needs at least two frames, which main checks.
    const qreal t = qreal(i - 1) / (n - 1);
    Pose pose;
    pose.happyEyes = t < 0.85;
    // The clamp holds the sine at its end; past half a turn it would go negative. The blush peaks
    // at t = 0.45, the mouth at 0.3.
    pose.blush = std::sin(M_PI * qMin<qreal>(1, t / 0.9));
    pose.mouth = 0.6 * std::sin(M_PI * qMin<qreal>(1, t / 0.6));
    const qreal hop = t < 0.5 ? std::sin(M_PI * t / 0.5) : 0;
    // Up 16 pixels at t = 0.25, back at 0.5, then a landing dip of 4 pixels that is deepest at
    // 0.56.
    pose.bob = -16 * hop + (t >= 0.5 && t < 0.62 ? 4 * std::sin(M_PI * (t - 0.5) / 0.12) : 0);
    pose.squash = t < 0.08 ? 1 - 0.12 * std::sin(M_PI * t / 0.08) : 1 + 0.06 * hop;
    pose.tassel = 18 * std::sin(3 * M_PI * t) * (1 - t);
    pose.glow = 0.5 + 0.5 * std::sin(M_PI * t);
    // Dividing by 0.8 ends the burst at t = 0.8, as drawBurst draws nothing from 1 on.
    pose.overlay = [t](QPainter &p) { drawBurst(p, t / 0.8); };
    return pose;
}

// One picture to draw and where it goes. The pictures are drawn and written on all cores:
// writing a PNG is most of the work.
struct Job
{
    QString path;
    // Runs later and on a worker thread, so it must own what it uses: the jobs here capture by
    // value.
    std::function<QImage()> draw;
};

// Only queues the work; main draws it once all arguments are accepted. An unknown name adds no
// jobs.
bool headJobs(QList<Job> &jobs, const QString &dir, const QString &name, int frames)
{
    static const QHash<QString, PoseOf> sequences{
        {QStringLiteral("ai_teacher_head"), idlePose},
        {QStringLiteral("ai_teacher_head_loading"), loadingPose},
        {QStringLiteral("ai_teacher_head_noaction"), noActionPose},
        {QStringLiteral("ai_teacher_head_click"), clickPose},
    };
    // For an unknown name the hash returns an empty function, which tests as false.
    const PoseOf pose = sequences.value(name);
    if (!pose) {
        std::fprintf(stderr, "frame_pictures: no drawing for the head sequence %s\n", qPrintable(name));
        return false;
    }
    for (int i = 1; i <= frames; ++i) {
        jobs.append({QStringLiteral("%1/%2%3.png").arg(dir, name).arg(i), [pose, i, frames] {
                         QImage image(headSize, headSize, QImage::Format_ARGB32_Premultiplied);
                         // A new QImage holds undefined pixels, so it has to be cleared before
                         // painting.
                         image.fill(Qt::transparent);
                         QPainter painter(&image);
                         drawHead(painter, pose(i, frames));
                         return image;
                     }});
    }
    return true;
}

QImage titleFrame(const QImage &title, qreal t)
{
    // Shares pixels with the title until the painter opens on it, which makes a private copy. The
    // frames can therefore be drawn in parallel from one title.
    QImage image = title;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shine crosses the title in the first two thirds, only where the title is.
    const qreal shine = t / 0.66;
    if (shine < 1) {
        // The band's centre runs from -60 to 260, beyond both sides of the 216-pixel picture, and
        // is at 100 when t is 0.33.
        const qreal x = -60 + 320 * smooth(shine);
        QLinearGradient band(x - 30, 0, x + 30, 0);
        band.setColorAt(0, QColor(255, 255, 255, 0));
        band.setColorAt(0.5, QColor(255, 255, 255, 150));
        band.setColorAt(1, QColor(255, 255, 255, 0));
        // This mode keeps the alpha already in the picture, so the light falls on the title's own
        // pixels and leaves the transparent ones alone.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.save();
        // Shears about the band's own centre at mid-height: the top edge leans 15.75 pixels to the
        // right, the bottom edge as far to the left. Without the two moves the slant would also
        // shift the band sideways.
        painter.translate(x, 45);
        painter.shear(-0.35, 0);
        painter.translate(-x, -45);
        painter.fillRect(QRectF(x - 30, 0, 60, 90), band);
        painter.restore();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // A sparkle at the tag's top right, gone by the last frame.
    const qreal spark = (t - 0.45) / 0.55;
    if (spark > 0 && spark < 1) {
        const qreal s = std::sin(M_PI * spark);
        QColor c(255, 255, 255);
        c.setAlphaF(s);
        drawStar(painter, QPointF(198, 22), 3 + 8 * s, c);
        QColor small = accent;
        small.setAlphaF(s * 0.9);
        drawStar(painter, QPointF(184, 12), 2 + 4 * s, small);
    }
    return image;
}

// Renders the SVG just once, here; the queued jobs share that picture and add only the light
// effects for their own t.
bool titleJobs(QList<Job> &jobs, const QString &dir, const QString &svg, const QString &name, int frames)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "frame_pictures: cannot read %s\n", qPrintable(svg));
        return false;
    }
    const QSize size(216, 90);
    QImage title(size, QImage::Format_ARGB32_Premultiplied);
    title.fill(Qt::transparent);
    {
        QPainter painter(&title);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    for (int i = 1; i <= frames; ++i) {
        // The first frame gets 0 and the last exactly 1, which is what leaves the final picture
        // without shine or sparkle. With 11 frames the step is 0.1.
        const qreal t = qreal(i - 1) / (frames - 1);
        jobs.append({QStringLiteral("%1/%2%3.png").arg(dir, name).arg(i),
                     [title, t] { return titleFrame(title, t); }});
    }
    return true;
}

} // namespace

// Checks and queues everything first, then draws. One bad argument ends the run before any picture
// is written. Returns 2 for too few arguments, 1 for a bad argument or a failed write, otherwise
// 0.
int main(int argc, char *argv[])
{
    // Has to come before the application object, which picks its platform plugin when constructed;
    // this one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: frame_pictures <images-dir> <title-dir> --heads <name:frames>... "
                             "--titles <name:frames>...\n");
        return 2;
    }
    const QString images = args.at(1);
    const QString titles = args.at(2);
    const QString headDir = images + QStringLiteral("/ai");
    const QString gifDir = images + QStringLiteral("/gif");
    QDir().mkpath(headDir);
    QDir().mkpath(gifDir);

    QList<Job> jobs;
    // The latest "--" option, which applies to the names after it until the next one. Names given
    // before any option match neither list and are refused.
    QString list;
    for (int k = 3; k < args.size(); ++k) {
        const QString &arg = args.at(k);
        if (arg.startsWith(QStringLiteral("--"))) {
            list = arg;
            continue;
        }
        const QStringList parts = arg.split(QLatin1Char(':'));
        const QString name = parts.at(0);
        // A missing or non-numeric count becomes 0 and fails the check below, just as 1 does,
        // since some sequences divide by frames - 1.
        const int frames = parts.size() == 2 ? parts.at(1).toInt() : 0;
        bool ok = frames > 1;
        if (ok && list == QStringLiteral("--heads"))
            ok = headJobs(jobs, headDir, name, frames);
        else if (ok && list == QStringLiteral("--titles"))
            ok = titleJobs(jobs, gifDir, QStringLiteral("%1/%2@2x.svg").arg(titles, name), name, frames);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "frame_pictures: cannot draw %s\n", qPrintable(arg));
            return 1;
        }
    }
    std::atomic<int> failures{0};
    // Blocks until all jobs are done, so capturing the counter by reference works. It is atomic
    // because several threads may raise it; a failed write is counted and the other pictures still
    // get written.
    QtConcurrent::blockingMap(jobs, [&failures](const Job &job) {
        if (!job.draw().save(job.path, "PNG")) {
            std::fprintf(stderr, "frame_pictures: cannot write %s\n", qPrintable(job.path));
            ++failures;
        }
    });
    return failures ? 1 : 0;
}
