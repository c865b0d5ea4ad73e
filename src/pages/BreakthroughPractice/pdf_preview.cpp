#include "pages/BreakthroughPractice/pdf_preview.h"

#include "routes/navigator.h"
#include "utils/agent.h"
#include "utils/scheduler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfDocument>
#include <QSaveFile>
#include <QThreadPool>

namespace {

QString documentError(QPdfDocument::Error error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QPdfDocument::Error>().valueToKey(int(error)));
}

} // namespace

PdfPreview::PdfPreview(const QString &url, qint64 id, int type, QObject *parent)
    : QObject(parent), _url(url), _id(id), _type(type)
{}

PdfPreview::~PdfPreview()
{
    // Only the application's end comes before a fetch ends: its file is never put in place.
    if (_reply)
        _reply->abort();
    if (_file)
        _file->cancelWriting();
}

QString PdfPreview::fileNameAt(qint64 msecsSinceEpoch)
{
    return QDir::tempPath() + QStringLiteral("/temp_pdf_") + QString::number(msecsSinceEpoch) +
           QStringLiteral(".pdf");
}

int PdfPreview::pageCount() const
{
    return _document ? _document->pageCount() : 0;
}

bool PdfPreview::dialogOpen() const
{
    return _dialogId != 0 && Navigator::instance().contains(_dialogId);
}

void PdfPreview::start(quint64 dialogId)
{
    _dialogId = dialogId;
    connect(&Navigator::instance(), &Navigator::stackChanged, this, &PdfPreview::dialogMaybeClosed);
    _filePath = fileNameAt(Scheduler::instance().now().toMSecsSinceEpoch());

    const QUrl url(_url);
    const QString scheme = url.scheme().toLower();
    // The address comes from the service: only the web is asked, never local files or
    // inline data; anything else fails as a missing file would.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        QMetaObject::invokeMethod(
            this, [this] { fail(QStringLiteral("下载PDF时出错: 下载失败: 404")); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(Agent::instance().timeout().count()));
    _reply = Agent::instance().network()->get(request);
    _reply->setParent(this);
    connect(_reply, &QNetworkReply::readyRead, this, &PdfPreview::received);
    connect(_reply, &QNetworkReply::finished, this, &PdfPreview::downloaded);
}

void PdfPreview::received()
{
    if (!_reply || _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    // The body goes to the file as it comes, not into memory first; a file that cannot be
    // written fails at the commit.
    if (!_file) {
        _file = std::make_unique<QSaveFile>(_filePath);
        _file->open(QIODevice::WriteOnly);
    }
    const QByteArray bytes = _reply->readAll();
    if (_file->isOpen())
        _file->write(bytes);
}

void PdfPreview::downloaded()
{
    QNetworkReply *reply = _reply;
    _reply = nullptr;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        fail(QStringLiteral("下载PDF时出错: ") + reply->errorString());
        return;
    }
    if (status.toInt() != 200) {
        fail(QStringLiteral("下载PDF时出错: 下载失败: ") + QString::number(status.toInt()));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("下载PDF时出错: ") + reply->errorString());
        return;
    }
    _reply = reply;
    received();
    _reply = nullptr;
    if (!_file) {
        _file = std::make_unique<QSaveFile>(_filePath);
        _file->open(QIODevice::WriteOnly);
    }
    const bool written = _file->commit();
    const QString writeError = _file->errorString();
    _file.reset();
    if (!written) {
        fail(QStringLiteral("下载PDF时出错: ") + writeError);
        return;
    }
    // The dialog is gone: the file stays, and nobody opens it.
    if (_dialogId != 0 && !dialogOpen()) {
        deleteLater();
        return;
    }
    check();
}

void PdfPreview::check()
{
    const QFileInfo info(_filePath);
    if (!info.exists()) {
        fail(QStringLiteral("PDF文件不存在: ") + _filePath);
        return;
    }
    if (info.size() == 0) {
        fail(QStringLiteral("PDF文件为空: ") + _filePath);
        return;
    }
    QFile file(_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("无法打开PDF文件: ") + file.errorString());
        return;
    }
    // Files of one to three bytes are left to the document to refuse.
    const QByteArray header = file.read(4);
    file.close();
    if (header.size() >= 4 && !header.startsWith("%PDF")) {
        fail(QStringLiteral("文件不是有效的PDF格式，文件头: ") + QString::fromLatin1(header));
        return;
    }
    // Opening reads the whole document: on a worker thread, as the pages are rendered.
    const QString path = _filePath;
    const QPointer<PdfPreview> self(this);
    QThreadPool::globalInstance()->start([path, self] {
        auto *document = new QPdfDocument(nullptr);
        const QPdfDocument::Error error = document->load(path);
        QList<QSizeF> sizes;
        for (int page = 0; page < document->pageCount(); ++page)
            sizes.append(document->pagePointSize(page));
        document->moveToThread(QCoreApplication::instance()->thread());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, document, error, sizes] {
                if (self)
                    self->opened(document, error, sizes);
                else
                    delete document;
            },
            Qt::QueuedConnection);
    });
}

void PdfPreview::opened(QPdfDocument *loaded, QPdfDocument::Error error, const QList<QSizeF> &pageSizes)
{
    // Render jobs may hold the document last: it is deleted on its own thread.
    std::shared_ptr<QPdfDocument> document(loaded, [](QPdfDocument *d) { d->deleteLater(); });
    if (error != QPdfDocument::Error::None) {
        fail(QStringLiteral("无法打开PDF文件: ") + documentError(error));
        return;
    }
    _document = std::move(document);
    _pageSizes = pageSizes;
    qDebug().noquote() << QStringLiteral("文档加载完成，共 %1 页").arg(_document->pageCount());
    setState(Ready);
    dialogMaybeClosed();
}

void PdfPreview::fail(const QString &reason)
{
    // A body cut off is not put in place.
    if (_file) {
        _file->cancelWriting();
        _file.reset();
    }
    _failure = QStringLiteral("创建PDF控制器失败: ") + reason;
    qDebug().noquote() << _failure;
    setState(Failed);
    if (_type == 2 && dialogOpen() && !_reserved) {
        _reserved = true;
        qDebug().noquote() << "_createPdfPreview run";
        Json params = Json::object();
        params["id"] = _id;
        Agent::instance().asyncCall(
            QStringLiteral("exerciseCachePrint"), params, this, [](const Json &reply) {
                qDebug().noquote() << "_createPdfPreview:====" << json::qs(json::dump(reply));
            });
    }
    dialogMaybeClosed();
}

void PdfPreview::setState(State state)
{
    if (_state == state)
        return;
    _state = state;
    Q_EMIT stateChanged();
}

void PdfPreview::dialogMaybeClosed()
{
    // Once its dialog is closed and its file is written, nothing needs the preview.
    if (_dialogId != 0 && !dialogOpen() && _state != Fetching)
        deleteLater();
}

void PdfPreview::pageShown(int page)
{
    qDebug().noquote() << "当前页: " + QString::number(page + 1);
}

void PdfPreview::submit()
{
    Q_EMIT submitRequested(_id, _type);
    close();
}

void PdfPreview::close()
{
    if (_dialogId != 0)
        Navigator::instance().removeRoute(_dialogId);
}

#include "moc_pdf_preview.cpp"
