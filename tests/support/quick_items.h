#pragma once
#include <QList>
#include <QPointF>
#include <QString>

class QQuickItem;
class QQuickWindow;

/// Finding and clicking items of a running QML view.
namespace QuickItems {
/// The first item named `name` in the visual tree under `root` (pages, popups and sheets have
/// no QObject parent there); null when there is none.
[[nodiscard]] QQuickItem *findItem(QQuickItem *root, const QString &name);
/// Every item named `name` under `root`, in tree order.
[[nodiscard]] QList<QQuickItem *> findAll(QQuickItem *root, const QString &name);
/// A left click on `item`: at its centre, or at `at` in its own coordinates.
void clickAt(QQuickWindow *window, QQuickItem *item, QPointF at = {-1, -1});
/// Waits until what was queued has run and the items of `window` have laid themselves out
/// (no polish pending); false when that did not happen within the timeout.
[[nodiscard]] bool settle(QQuickWindow *window);
/// Waits until no image under `root` is still loading (ready or failed); false after the timeout.
[[nodiscard]] bool imagesLoaded(QQuickItem *root);
}
