#pragma once

#include <QColor>
#include <QtGlobal>

// The colours the quiz, its summary and its review draw their states in.
namespace quizlook {

constexpr QRgb cyan = 0xFF1EF9FF;
constexpr QRgb green = 0xFF84FFA5;
constexpr QRgb red = 0xFFFF477F;
constexpr QRgb yellow = 0xFFFFDE72;
constexpr QRgb rightGreen = 0xFF5CE481;
constexpr QRgb wrongRed = 0xFFFF507E;
constexpr QRgb alarmRed = 0xFFF44336;
constexpr QRgb panelBlue = 0xFF6F9FFF;
constexpr QRgb white = 0xFFFFFFFF;

// `rgb` at an opacity of `percent`: the alpha is that share of 255, to the nearest whole number.
inline QColor withOpacity(QRgb rgb, int percent)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(qRound(255.0 * percent / 100.0));
    return c;
}

// `rgb` at an alpha of `alpha` of 255.
inline QColor withAlpha(QRgb rgb, int alpha)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(alpha);
    return c;
}

} // namespace quizlook
