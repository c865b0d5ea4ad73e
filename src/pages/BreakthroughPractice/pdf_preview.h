#pragma once

#include <QList>
#include <QObject>
#include <QPdfDocument>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>
#include <memory>

class QNetworkReply;
class QSaveFile;

// The print preview of one practice: its PDF fetched into a new file in the temporary
// directory, checked, and opened for the preview dialog to show page by page. Closing the
// dialog or leaving the page stops nothing: the file is still written, and nobody opens it;
// the preview then deletes itself. When the PDF of a personal practice cannot be shown while
// its dialog is open, its printing is reserved with the service, once.
class PdfPreview : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the practice page")
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY stateChanged)
public:
    enum State { Fetching, Ready, Failed };
    Q_ENUM(State)

    // 1 the standard practice, 2 a personal one.
    PdfPreview(const QString &url, qint64 id, int type, QObject *parent);
    ~PdfPreview() override;

    // Starts the fetch for the dialog route `dialogId`.
    void start(quint64 dialogId);

    int state() const { return _state; }
    int pageCount() const;
    QString url() const { return _url; }
    qint64 id() const { return _id; }
    int type() const { return _type; }
    quint64 dialogId() const { return _dialogId; }
    // The file the PDF is written to.
    QString filePath() const { return _filePath; }
    // Why the preview failed, as its diagnostic line says it.
    QString failure() const { return _failure; }
    bool reserved() const { return _reserved; }
    // A page's size in points, read when the document was opened (the document itself is
    // busy while a page renders).
    QSizeF pagePointSize(int page) const { return _pageSizes.value(page); }
    // The open document, for the page views; shared with their render jobs.
    std::shared_ptr<QPdfDocument> document() const { return _document; }

    // The file's name for a moment: the temporary directory, "temp_pdf_", milliseconds
    // since 1970 and ".pdf".
    static QString fileNameAt(qint64 msecsSinceEpoch);

    // From the dialog.
    Q_INVOKABLE void pageShown(int page);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void stateChanged();
    // "提交打印": the page files the request.
    void submitRequested(qint64 id, int type);

private:
    void received();
    void downloaded();
    void check();
    void opened(QPdfDocument *document, QPdfDocument::Error error, const QList<QSizeF> &pageSizes);
    void fail(const QString &reason);
    void setState(State state);
    void dialogMaybeClosed();
    bool dialogOpen() const;

    QString _url;
    qint64 _id;
    int _type;
    quint64 _dialogId = 0;
    State _state = Fetching;
    QString _filePath;
    QString _failure;
    bool _reserved = false;
    QPointer<QNetworkReply> _reply;
    std::unique_ptr<QSaveFile> _file;
    std::shared_ptr<QPdfDocument> _document;
    QList<QSizeF> _pageSizes;
};
