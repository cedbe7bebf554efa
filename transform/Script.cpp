/*
 * Lists the script choices once, then looks them up by script or by stored key.
 */
#include "transform/Script.h"

#include <algorithm>

const std::vector<TScriptChoice>& ScriptChoices()
{
    static const std::vector<TScriptChoice> choices{
        {TScript::None, "none", QStringLiteral("不转换")},
        {TScript::Traditional, "s2t", QStringLiteral("简→繁")},
        {TScript::Taiwan, "s2tw", QStringLiteral("简→繁（台湾）")},
        {TScript::HongKong, "s2hk", QStringLiteral("简→繁（香港）")},
        {TScript::Simplified, "t2s", QStringLiteral("繁→简")},
    };
    return choices;
}

const TScriptChoice& ScriptChoice(TScript script)
{
    const auto& choices = ScriptChoices();
    // Every TScript value has an entry in the list, so find_if always finds one.
    return *std::find_if(choices.begin(), choices.end(),
                         [script](const TScriptChoice& c) { return c.Script == script; });
}

bool ScriptFromKey(const QString& key, TScript& script)
{
    for (const TScriptChoice& choice : ScriptChoices()) {
        // The comparison is exact and case-sensitive. When no key matches, `script` is left as it
        // was.
        if (key == QLatin1String(choice.Key)) {
            script = choice.Script;
            return true;
        }
    }
    return false;
}
