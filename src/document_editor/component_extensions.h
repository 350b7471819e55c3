#pragma once

#include <QHash>
#include <QString>
#include <any>

// The extensions map handed to every component builder: values by text key. The editor puts the
// text style builder (`TextStyleBuilder`) under textStylesKey and the `SelectionStyle` under
// selectionStylesKey; other blocks may add their own keys.
class ComponentExtensions {
public:
    static inline const QString textStylesKey = QStringLiteral("editor.text_styles");
    static inline const QString selectionStylesKey = QStringLiteral("editor.selection_styles");

    template <typename T>
    void set(const QString& key, T value)
    {
        m_values.insert(key, std::any(std::move(value)));
    }
    void remove(const QString& key) { m_values.remove(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }

    // The value under the key, or nullptr when it is missing or of another type.
    template <typename T>
    const T* get(const QString& key) const
    {
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? nullptr : std::any_cast<T>(&it.value());
    }

private:
    QHash<QString, std::any> m_values;
};
