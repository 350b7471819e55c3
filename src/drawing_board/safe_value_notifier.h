#pragma once

#include <functional>
#include <utility>
#include <vector>

// A value with listeners that stops taking values once disposed: after
// dispose() a new value is ignored and no listener is told. Listeners are told
// only when the value changes.
template<class T>
class SafeValueNotifier {
public:
    explicit SafeValueNotifier(T value)
        : m_value(std::move(value))
    {
    }

    [[nodiscard]] const T &value() const { return m_value; }
    void setValue(T value)
    {
        if (!m_alive || value == m_value)
            return;
        m_value = std::move(value);
        const auto listeners = m_listeners; // a listener may add or remove listeners
        for (const auto &entry : listeners)
            entry.second();
    }

    // Returns a key for removeListener().
    int addListener(std::function<void()> listener)
    {
        m_listeners.emplace_back(++m_lastKey, std::move(listener));
        return m_lastKey;
    }
    void removeListener(int key)
    {
        std::erase_if(m_listeners, [key](const auto &entry) { return entry.first == key; });
    }

    void dispose()
    {
        m_alive = false;
        m_listeners.clear();
    }
    [[nodiscard]] bool isAlive() const { return m_alive; }

private:
    T m_value;
    bool m_alive = true;
    int m_lastKey = 0;
    std::vector<std::pair<int, std::function<void()>>> m_listeners;
};
