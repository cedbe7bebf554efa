#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/MemIniFile.h"
#include "platform/widgets/Font.h"

// Every object that keeps values in one settings file shares a single
// in-memory copy of it, so each can flush the whole file without wiping what
// the others wrote. The copy is read by the first object of a given N and
// dropped, unwritten, with the last.
template <int N>
class TShareConfig {
public:
    explicit TShareConfig(const QString& fileName);
    virtual ~TShareConfig();
    TShareConfig(const TShareConfig&) = delete;
    TShareConfig& operator=(const TShareConfig&) = delete;

    virtual void ReadConfig() {}
    virtual void WriteConfig() {}

    void LoadConfig() { ReadConfig(); }
    // Writes this object's values, then the whole file to disk. A file that
    // cannot be written throws; the values stay in memory.
    void SaveConfig();

protected:
    static inline QString FFileName;
    static inline std::unique_ptr<TMemIniFile> FIniFile;
    static inline int FRefCount = 0;
};

template <int N>
TShareConfig<N>::TShareConfig(const QString& fileName)
{
    FFileName = fileName;
    if (FRefCount == 0) {
        FIniFile = std::make_unique<TMemIniFile>(FFileName);
    }
    ++FRefCount;
}

template <int N>
TShareConfig<N>::~TShareConfig()
{
    if (--FRefCount == 0) {
        FIniFile.reset();
    }
}

template <int N>
void TShareConfig<N>::SaveConfig()
{
    WriteConfig();
    FIniFile->UpdateFile();
}

using TBaseConfig = TShareConfig<1>;

// The display settings: font, background colour and the two periods of the
// automatic display. Public, because the display controller copies them to
// and from its own state.
class TConfig : public TBaseConfig {
public:
    TConfig();
    ~TConfig() override;

    void ReadConfig() override;
    void WriteConfig() override;

    int FBackColor = 16777215;
    TFont FFont;
    int FScrollTime = 1000;
    int FPageTime = 10;
};

// The files the user opened, oldest first, at most FMaxCount of them; the
// same path may be listed more than once.
class TFileHistory : public TBaseConfig {
public:
    TFileHistory();
    ~TFileHistory() override;

    void ReadConfig() override;
    void WriteConfig() override;

    void Add(const QString& name);
    QStringList GetList() const;

private:
    const int FMaxCount = 20;
    QStringList FFiles;
};
