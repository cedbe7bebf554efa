#pragma once

#include <QString>
#include <vector>

// The scripts a book can be shown in besides its own.
enum class TScript { None, Traditional, Taiwan, HongKong, Simplified };

struct TScriptChoice {
    TScript Script;
    // What the library and the settings keep; stays when captions change.
    const char* Key;
    QString Caption;
};

// In the order the menus list them, 不转换 first.
const std::vector<TScriptChoice>& ScriptChoices();
const TScriptChoice& ScriptChoice(TScript script);
// An unknown or empty key is no choice: the default for new books applies.
bool ScriptFromKey(const QString& key, TScript& script);
