#pragma once

#include "base/Prompts.h"

namespace gravoc::bench {

// Prompts that answer nothing and show nothing, for benchmarks.
class SilentPrompts : public Prompts {
public:
    void showMessage(const QString&) override {}
    bool askYesNo(const QString&) override { return false; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

} // namespace gravoc::bench
