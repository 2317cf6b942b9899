/*
 * Test helpers over a running QML scene: depth-first searches of the visual item tree by
 * objectName, a mouse click mapped from item to scene coordinates, and waits that poll the event
 * loop through TestEnv until queued work, polish or image loading is done.
 */
#include "support/quick_items.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include "support/test_env.h"

namespace QuickItems {
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    // Pre-order and depth first: the root is checked before its children, and the children in
    // childItems order.
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QList<QQuickItem *> findAll(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    if (!root)
        return out;
    if (root->objectName() == name)
        out.append(root);
    for (QQuickItem *child : root->childItems())
        out.append(findAll(child, name));
    return out;
}

void clickAt(QQuickWindow *window, QQuickItem *item, QPointF at)
{
    // Any negative x means no point was given (the default is {-1, -1}), so the centre is used; a
    // click at a negative x is therefore impossible.
    if (at.x() < 0)
        at = QPointF(item->width() / 2, item->height() / 2);
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
}

bool settle(QQuickWindow *window)
{
    return TestEnv::settle() && QQuickTest::qWaitForPolish(window);
}

bool imagesLoaded(QQuickItem *root)
{
    // Image and AnimatedImage: a "status" beside a "source"; 2 is Loading.
    const auto loading = [](const auto &self, QQuickItem *item) -> bool {
        if (item->property("source").isValid() && item->property("status").toInt() == 2)
            return true;
        for (QQuickItem *child : item->childItems()) {
            if (self(self, child))
                return true;
        }
        return false;
    };
    return TestEnv::waitFor([&] { return !loading(loading, root); });
}
}
