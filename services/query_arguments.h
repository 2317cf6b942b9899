#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

/// The declared type of one field argument, enough to refuse what AniList would refuse.
struct ArgSpec {
    enum class Kind { Int, Boolean, String, Enum };
    QString name;
    Kind kind = Kind::Int;
    bool list = false;
    QStringList enumValues;
    QString enumName;
};

/// Specs for several arguments of one kind.
[[nodiscard]] QList<ArgSpec> argSpecs(ArgSpec::Kind kind, bool list, const QStringList &names,
                                      const QStringList &enumValues = {}, const QString &enumName = {});

/// Checks names and value types of a field's resolved arguments; false with a GraphQL error
/// message for an unknown argument or a value of the wrong type.
[[nodiscard]] bool validateArguments(const QJsonObject &arguments, const QList<ArgSpec> &specs,
                                     const QString &field, const QString &type, QString *error);

/// Whether the argument was given with a value other than null.
[[nodiscard]] bool given(const QJsonObject &arguments, const QString &name);
/// A list argument's items; a single value stands for a list of one (GraphQL input coercion).
[[nodiscard]] QJsonArray asList(const QJsonValue &value);

/// How a filter argument compares: its name is an attribute followed by one of these endings.
struct FilterName {
    QString attribute;
    QString op;  // "", "_not", "_in", "_not_in", "_greater", "_lesser", "_like"
};
[[nodiscard]] FilterName splitFilterName(const QString &name);
/// Whether an attribute value passes a filter; a null attribute passes only the negative ones.
[[nodiscard]] bool passesFilter(const QJsonValue &attribute, const QString &op, const QJsonValue &argument);
/// SQL LIKE with "%" and "_", case-sensitive.
[[nodiscard]] bool likeMatches(const QString &text, const QString &pattern);
/// Orders two values for sorting: null last in either direction, else numbers and texts.
[[nodiscard]] int compareForSort(const QJsonValue &a, const QJsonValue &b, bool descending);

/// AniList's enumerations used by the demo catalogue.
namespace AniListEnums {
[[nodiscard]] const QStringList &mediaSort();
[[nodiscard]] const QStringList &mediaFormat();
[[nodiscard]] const QStringList &mediaStatus();
[[nodiscard]] const QStringList &mediaSeason();
[[nodiscard]] const QStringList &mediaType();
[[nodiscard]] const QStringList &mediaSource();
[[nodiscard]] const QStringList &airingSort();
[[nodiscard]] const QStringList &characterSort();
[[nodiscard]] const QStringList &characterRole();
[[nodiscard]] const QStringList &staffSort();
[[nodiscard]] const QStringList &staffLanguage();
}
