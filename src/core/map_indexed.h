#pragma once
#include <QList>
#include <type_traits>
#include <utility>

/// `f(index, element)` for each element of `items` in order, the index counting from 0.
template<typename Container, typename F>
[[nodiscard]] auto mapIndexed(const Container &items, F &&f)
{
    using Element = decltype(*std::begin(items));
    using Result = std::decay_t<std::invoke_result_t<F &, qsizetype, Element>>;
    QList<Result> out;
    out.reserve(qsizetype(std::size(items)));
    qsizetype index = 0;
    for (const auto &item : items)
        out.append(f(index++, item));
    return out;
}
