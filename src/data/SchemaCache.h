#pragma once

#include "data/Database.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// Answers learned from a register file's schema, kept while it stands
// (Database::schemaStamp()): every opening of every list asks the same few
// questions. A failed answer (nullopt) is not kept; on a server nothing is.
template <typename T> class SchemaCache
{
public:
    explicit SchemaCache(int most)
        : m_most(most)
    {
    }

    std::optional<T> get(const QString &key, const std::function<std::optional<T>()> &answer)
    {
        const QString now = Database::schemaStamp();
        if (now.isEmpty())
            return answer();
        // keyed by statement too: a long day of searches must not pile them up
        if (now != m_stamp || m_known.size() > m_most) {
            m_stamp = now;
            m_known.clear();
        }
        const auto it = m_known.constFind(key);
        if (it != m_known.cend())
            return *it;
        const std::optional<T> a = answer();
        if (a)
            m_known.insert(key, *a);
        return a;
    }

private:
    int m_most;
    QString m_stamp;
    QHash<QString, T> m_known;
};
