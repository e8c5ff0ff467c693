#pragma once
// The controls of the dynamics pages, found by their composed names under a
// root widget (DynBoxName, DynPartnerName): the value boxes, and the sliders
// or up-downs that hold the values. A control of another class counts as
// missing. The page types are parameters so that the main window's own
// wrappers (with Position(), SetPosition() and SetText()) fit in.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "LDynamics.h"

template <class Slider, class UpDown, class Edit>
class LDynamicsControls {
  public:
    explicit LDynamicsControls(const QObject& root) : root(root) {}

    Edit* Box(ostrel::DynProc proc, int kind, int channel) const {
        return Find<Edit>(ostrel::DynBoxName(proc, kind, channel));
    }
    std::optional<int> Position(ostrel::DynProc proc, int kind, int channel) const {
        const std::string name = ostrel::DynPartnerName(proc, kind, channel);
        if (ostrel::DynPartnerIsUpDown(proc, kind)) {
            if (auto* u = Find<UpDown>(name)) return u->Position();
        } else if (auto* s = Find<Slider>(name)) {
            return s->Position();
        }
        return std::nullopt;
    }
    // False when the partner is missing.
    bool SetPosition(ostrel::DynProc proc, int kind, int channel, int position) const {
        const std::string name = ostrel::DynPartnerName(proc, kind, channel);
        if (ostrel::DynPartnerIsUpDown(proc, kind)) {
            auto* u = Find<UpDown>(name);
            if (u == nullptr) return false;
            u->SetPosition(position);
        } else {
            auto* s = Find<Slider>(name);
            if (s == nullptr) return false;
            s->SetPosition(position);
        }
        return true;
    }
    // False when the box is missing.
    bool SetText(ostrel::DynProc proc, int kind, int channel, const std::string& text) const {
        Edit* box = Box(proc, kind, channel);
        if (box == nullptr) return false;
        box->SetText(QString::fromStdString(text));
        return true;
    }

  private:
    template <class T>
    T* Find(const std::string& name) const {
        return name.empty() ? nullptr : root.findChild<T*>(QString::fromStdString(name));
    }

    const QObject& root;
};
