#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>

// How the options of a single-choice question are arranged: by the widest option, measured
// on one line, against a quarter and a half of the width available. The plan is worked
// out once its inputs are all set (in QML: once the object is complete) and again only
// when an input changes; its signals come only when the plan itself changes, so that the
// cells drawn from it are not made again for nothing.
class OptionLayoutPlan : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList options READ options WRITE setOptions NOTIFY inputChanged)
    // Width given by the parent; 0 or less, or infinite, counts as unbounded.
    Q_PROPERTY(qreal parentWidth READ parentWidth WRITE setParentWidth NOTIFY inputChanged)
    Q_PROPERTY(qreal screenWidth READ screenWidth WRITE setScreenWidth NOTIFY inputChanged)
    // The four insets taken off the screen width when the parent's width is unbounded.
    Q_PROPERTY(qreal insets READ insets WRITE setInsets NOTIFY inputChanged)
    Q_PROPERTY(QString measureFamily READ measureFamily WRITE setMeasureFamily NOTIFY inputChanged)
    Q_PROPERTY(qreal measureSize READ measureSize WRITE setMeasureSize NOTIFY inputChanged)    // 28.sp
    Q_PROPERTY(qreal padding READ padding WRITE setPadding NOTIFY inputChanged)                // 30.w
    Q_PROPERTY(qreal pictureExtra READ pictureExtra WRITE setPictureExtra NOTIFY inputChanged) // 50.w

    Q_PROPERTY(qreal availableWidth READ availableWidth NOTIFY planChanged)
    Q_PROPERTY(qreal maxOptionWidth READ maxOptionWidth NOTIFY planChanged)
    Q_PROPERTY(int arrangement READ arrangement NOTIFY planChanged)
    // The rows to draw, each a list of display texts ("A. " + option).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    enum Arrangement { OneRow, TwoRows, OnePerLine };
    Q_ENUM(Arrangement)

    explicit OptionLayoutPlan(QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override;

    // The option labels and texts of utils/option_text.h, for the views.
    static QString label(int index);
    static QString displayText(int index, const QString &text);
    static Arrangement choose(qreal widest, qreal available);
    // Indexes of the options in each row.
    static QList<QList<int>> split(int count, Arrangement arrangement);
    // Width one option's display text counts for.
    qreal measure(const QString &display) const;

    QVariantList options() const { return _options; }
    void setOptions(const QVariantList &options);
    qreal parentWidth() const { return _parentWidth; }
    void setParentWidth(qreal width);
    qreal screenWidth() const { return _screenWidth; }
    void setScreenWidth(qreal width);
    qreal insets() const { return _insets; }
    void setInsets(qreal insets);
    QString measureFamily() const { return _measureFamily; }
    void setMeasureFamily(const QString &family);
    qreal measureSize() const { return _measureSize; }
    void setMeasureSize(qreal size);
    qreal padding() const { return _padding; }
    void setPadding(qreal padding);
    qreal pictureExtra() const { return _pictureExtra; }
    void setPictureExtra(qreal extra);

    qreal availableWidth() const;
    qreal maxOptionWidth() const;
    int arrangement() const;
    QVariantList rows() const;

Q_SIGNALS:
    void inputChanged();
    // The available width, the widest option or the arrangement changed.
    void planChanged();
    // The rows changed.
    void rowsChanged();

private:
    void changed();
    void update() const;

    QVariantList _options;
    qreal _parentWidth = 0;
    qreal _screenWidth = 1920;
    qreal _insets = 0;
    QString _measureFamily = QStringLiteral("HarmonyOS Sans");
    qreal _measureSize = 28;
    qreal _padding = 30;
    qreal _pictureExtra = 50;

    bool _complete = true;
    mutable bool _valid = false; // the plan below is that of the inputs
    mutable qreal _maxOptionWidth = 0;
    mutable int _arrangement = OneRow;
    mutable QVariantList _rows;
};
