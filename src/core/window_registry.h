#pragma once
// The station's single-instance windows, one of each class: made on first use, found by class,
// released with deleteLater, and deleted with the station in the reverse order of their making.
// A window deleted by anyone else (a window that closes with WA_DeleteOnClose) leaves the
// registry empty for its class, so that the next use makes it afresh. The registry also holds the
// watch that places every window shown after start-up (app/ puts it in place).
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

class Station;

// A window that stands where its code puts it, over a part of another window on purpose (the
// measuring run's cover over the measuring view, the parameter popup beside its side-panel box):
// the placement of the windows shown after start-up leaves it there.
inline void KeepWindowWherePut(QWidget* w) { w->setProperty("keptWherePut", true); }
inline bool KeptWherePut(const QWidget* w) { return w->property("keptWherePut").toBool(); }

class WindowRegistry {
public:
    WindowRegistry() = default;
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;
    ~WindowRegistry() {
        placement_.reset();
        DeleteAll();
    }

    // The watch that places every window of the station shown after start-up; it goes before the
    // windows do.
    void SetPlacement(std::unique_ptr<QObject> watch) { placement_ = std::move(watch); }

    // The window of class W, made as W(st) (hidden) when there is none.
    template <class W>
    W& Get(Station& st) {
        if (W* w = Find<W>()) return *w;
        Forget(Key<W>());
        W* w = new W(st);
        entries_.push_back({Key<W>(), QPointer<QWidget>(w), w});
        return *w;
    }

    // The window of class W when it exists, else null. W need not be complete here.
    template <class W>
    W* Find() const {
        const Entry* e = EntryOf(Key<W>());
        return e && e->Window ? static_cast<W*>(e->Typed) : nullptr;
    }

    // The same window as a widget, for code that does not know its class.
    template <class W>
    QWidget* FindWidget() const {
        const Entry* e = EntryOf(Key<W>());
        return e ? e->Window.data() : nullptr;
    }

    // Lets the window of class W go: it leaves the registry at once, is hidden, and is deleted
    // when control returns to the event loop (it may be releasing itself from one of its own
    // events), or with the station if that goes first. Nothing when there is none.
    template <class W>
    void Release() {
        const std::type_index key = Key<W>();
        const Entry* e = EntryOf(key);
        QPointer<QWidget> w = e ? e->Window : nullptr;
        Forget(key);
        if (w) {
            std::erase_if(released_, [](const QPointer<QWidget>& r) { return r.isNull(); });
            released_.push_back(w);
            w->hide();
            w->deleteLater();
        }
    }

    // Deletes every window at once: those released and not yet deleted, then the others, the last
    // made first, and the window of class Last (when given) after all of them. Each leaves the
    // registry before its deletion, so that what runs meanwhile finds only windows that are whole.
    template <class Last = void>
    void DeleteAll() {
        if constexpr (!std::is_void_v<Last>) {
            // It stays found until its turn.
            auto it = std::find_if(entries_.begin(), entries_.end(),
                                   [](const Entry& e) { return e.Key == Key<Last>(); });
            if (it != entries_.end()) std::rotate(entries_.begin(), it, it + 1);
        }
        while (!released_.empty()) {
            QPointer<QWidget> w = released_.back();
            released_.pop_back();
            delete w.data();
        }
        while (!entries_.empty()) {
            QPointer<QWidget> w = entries_.back().Window;
            entries_.pop_back();
            delete w.data();
        }
    }

private:
    struct Entry {
        std::type_index Key;
        QPointer<QWidget> Window;
        void* Typed;  // the window as W*, for classes only declared where they are found
    };

    // The key of a class; typeid of a pointer needs no complete class.
    template <class W>
    static std::type_index Key() {
        return std::type_index(typeid(W*));
    }

    const Entry* EntryOf(std::type_index key) const {
        for (const Entry& e : entries_)
            if (e.Key == key) return &e;
        return nullptr;
    }

    void Forget(std::type_index key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->Key == key) {
                entries_.erase(it);
                return;
            }
    }

    std::vector<Entry> entries_;  // in the order of making
    std::unique_ptr<QObject> placement_;
    std::vector<QPointer<QWidget>> released_;
};
