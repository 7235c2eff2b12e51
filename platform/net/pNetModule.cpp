// The network module: the one place that uses Qt Network, loaded at run time by pHttp.cpp.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "platform/pHttp.h"

// Blocks until the transfer ends by spinning a nested event loop, so the calling thread goes on
// handling other events meanwhile. C linkage and default visibility keep the plain name findable
// when the module is opened at run time.
extern "C" __attribute__((visibility("default"))) void LettrinoHttpRequest1(const THttpRequest* In,
                                                                             THttpReply* Out) {
  THttpReply& result = *Out;
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  QNetworkAccessManager manager;
  const QByteArray url = QByteArray::fromStdString(In->Url);
  QNetworkRequest request(In->Encoded ? QUrl::fromEncoded(url, QUrl::TolerantMode) : QUrl(QString::fromUtf8(url)));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  if (In->MaxRedirects >= 0) request.setMaximumRedirectsAllowed(In->MaxRedirects);
  request.setTransferTimeout(In->TimeoutMs);
  for (const auto& [name, value] : In->Headers)
    request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (In->MaxBytes > 0)
    QObject::connect(reply, &QNetworkReply::downloadProgress, [&](qint64 Received, qint64) {
      // A body of exactly MaxBytes passes: with a cap of 1000, 1000 bytes are kept and 1001 abort.
      // The flag is set before abort(), because aborting finishes the reply at once and must not
      // come back here.
      if (Received > In->MaxBytes && !result.TooLarge) {
        result.TooLarge = true;
        reply->abort();
      }
    });
  // A server that trickles bytes resets the transfer time-out; the whole transfer has a limit too.
  if (In->TotalLimitMs > 0)
    QTimer::singleShot(In->TotalLimitMs, &loop, [reply, &result] {
      // The loop is the timer's context object, so a shot still pending on return dies with it and
      // never touches the deleted reply.
      result.TotalLimitReached = true;
      reply->abort();
    });
  // A reply that has already finished will not signal again, and the loop would then wait forever.
  if (!reply->isFinished()) loop.exec();
  result.Error = int(reply->error());
  result.HostNotFound = reply->error() == QNetworkReply::HostNotFoundError;
  // Only the time-outs cancel besides the cap.
  result.TimedOut = reply->error() == QNetworkReply::OperationCanceledError && !result.TooLarge;
  if (reply->error() != QNetworkReply::NoError) result.ErrorText = reply->errorString().toStdString();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Any status counts, so a 404 gives Ok with ErrorText filled as well. An oversized body leaves
  // Ok false, Status 0 and Body empty.
  if (status.isValid() && !result.TooLarge) {
    result.Ok = true;
    result.Status = status.toInt();
    result.Body = reply->readAll().toStdString();
  }
  delete reply;
}
