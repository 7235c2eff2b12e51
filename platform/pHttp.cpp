#include "platform/pHttp.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

THttpReply HttpGet(const std::string& Url, const std::vector<std::pair<std::string, std::string>>& Headers,
                   int TimeoutMs) {
  THttpReply result;
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  QNetworkAccessManager manager;
  // The address is sent as given: its query is encoded by the caller already.
  QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(Url), QUrl::TolerantMode));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(TimeoutMs);
  for (const auto& [name, value] : Headers)
    request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) {
    result.Ok = true;
    result.Status = status.toInt();
    result.Body = reply->readAll().toStdString();
  } else {
    result.ErrorText = reply->errorString().toStdString();
  }
  reply->deleteLater();
  return result;
}
