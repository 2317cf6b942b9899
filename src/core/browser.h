#pragma once
#include <QCoro/QCoroTask>
#include <QString>

/// Opens `url` in the default web browser; only http and https addresses (leading blanks are
/// ignored). Answers whether the platform took the request; a failure logs one line
/// "openChromeSafariBrowser error: ..." and answers false. Never throws.
QCoro::Task<bool> openChromeSafariBrowser(QString url);
