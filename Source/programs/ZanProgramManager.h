#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>

#include "PluginParameters.h"
#include "UserFile.h"

class UserFileLock;

/**
    The bank of programs (named sets of the 35 parameter values) and the program bank file that every instance
    of the plug-in shares.

    The file, not the list in memory, holds the values: a recall reads the chosen program from the file. The list
    in memory gives the number of programs, their order (ascending ID), IDs, names and favourite flags.

    Every operation takes the manager's lock for its whole run, so no operation reads the list or the file while
    another replaces them. A recall calls the parameters' setValueNotifyingHost with the lock held; the listeners
    that this reaches must not call back into the manager from another thread and wait for it.

    The file is shared by every instance, in this process and in others: every operation that edits it holds an
    inter-process lock on a lock file beside it (bank file + ".lock"), reads the file again under that lock, edits
    what it read and writes it back through a temporary file and a rename, so no instance's change is lost and new
    program IDs stay unique. A bank file that is there but cannot be read (permissions, an I/O error) is never
    replaced: the manager then works from the factory bank in memory, says so through `getBankNotice`, and writes
    nothing until the file can be read again. Only a file that was read and does not parse is set aside as
    ".damaged" and replaced.
*/
class ZanProgramManager
{
public:
    /** One program of the bank. Records compare by ID alone. */
    struct ProgramStruct
    {
        int ID = 0;                                       ///< key of the program in the bank file
        juce::String Name;                                ///< display name; also the key a save looks for
        juce::String Description;                         ///< free text, kept
        bool Favorite = false;                            ///< shown in another colour by the program list
        int ProgramChange = 0;                            ///< kept, not used
        juce::Array<PluginProject::ParamStruct> Parameters; ///< the stored rows (ID, Name, Value, ValueString)

        bool operator< (const ProgramStruct& other) const noexcept { return ID < other.ID; }
    };

    /** A parameter whose value is stored as text. Nothing adds one at present. */
    struct NameListParameterStruct
    {
        juce::String ID;                                      ///< parameter ID of the table
        std::function<juce::String()> getValueString;         ///< the current value as text
        std::function<void (const juce::String&)> setValueString; ///< applies a stored text
    };

    /** Name of the program saved when the bank file cannot be used. */
    static constexpr const char* defaultProgramName = "DEFAULT PROGRAM";

    /** What the program list shows, once, while the bank file cannot be read. */
    static constexpr const char* bankNotLoadedNotice = "PROGRAMS NOT LOADED!";

    /** Name of the embedded factory bank. */
    static constexpr const char* factoryBankResource = "FactoryBank.xml";

    /** A recall within this many milliseconds of a host-state restore or a refused recall is refused. */
    static constexpr juce::int64 recallGuardMs = 100;

    /** Makes an empty manager for the given parameters (not owned), the user data folder (ending with "/") and the
        plug-in's name; the bank file is that folder + the name without blanks or hyphens + ".programs". */
    ZanProgramManager (const juce::Array<juce::AudioProcessorParameter*>& hostParameters,
                       const juce::String& userDataFolderPath,
                       const juce::String& pluginName);

    /** Writes nothing. */
    ~ZanProgramManager();

    /** Rebuilds the list from the bank file. False when the file has no usable root (then a default program has been
        saved, after a malformed file was kept under a name of its own). A file that cannot be read gives the
        factory bank in memory (true) and leaves the file alone. */
    bool LoadProgramBankFromFile();

    /** Replaces the bank file by the factory bank, the old file going to the ".bak" copy, and reloads. False when
        nothing was written: no resource, a bank file that cannot be read, or a failed write. */
    bool ReloadFactoryBank();

    /** Stores the current parameter values under `name`, overwriting the program of that name or adding a new one.
        Returns the index of the saved program in the list, or -1 when nothing was saved: the file (or its backup)
        could not be written, or the bank file is there but cannot be read. */
    int SaveProgram (const juce::String& name);

    /** Applies the values that the bank file holds for the program at `index`. False when refused by the recall
        guard, when the index lies outside the bank or when the file holds no such program. */
    bool RecallProgramAtIndex (int index);

    /** Sets every parameter to its default value. */
    void RecallInitializedProgram();

    /** Gives the program at `index` a new name in the bank file (no backup copy) and reloads. False when the index
        lies outside the bank, the file holds no such program or cannot be written. */
    bool RenameProgramAtIndex (int index, const juce::String& newName);

    /** Removes the program at `index` from the bank file (no backup copy) and reloads; an emptied bank gets the
        default values saved as the default program. False when nothing was removed. */
    bool DeleteProgramAtIndex (int index);

    /** True when the last save, rename, delete or factory restore found something to write but could not write the
        bank file: its lock was held elsewhere past the wait the calling thread allows, or a write failed. False when
        it wrote, or when there was nothing to change (no such program, a bank file that cannot be read). */
    bool didLastWriteFail() const noexcept { return bankWriteFailed.load(); }

    /** True while the bank file is there but cannot be read and the list holds the factory bank instead. */
    bool isBankUnreadable() const noexcept { return bankUnreadable.load (std::memory_order_acquire); }

    /** "PROGRAMS NOT LOADED!" while the bank file cannot be read, else the empty text: the program list shows it
        once, above the programs. */
    juce::String getBankNotice() const { return isBankUnreadable() ? bankNotLoadedNotice : ""; }

    /** Number of programs; safe from any thread, takes no lock. */
    int getNumPrograms() const noexcept { return numPrograms.load (std::memory_order_acquire); }

    /** The name of the program at `index`, or the empty text when the index lies outside the bank. */
    juce::String getProgramName (int index) const;

    /** Restarts the recall guard: recalls within the next 100 ms are refused. */
    void restartRecallGuard() noexcept { lastRecallTime.store (juce::Time::currentTimeMillis()); }

    /** Sets the current index without a recall, when it lies within the bank. */
    void setCurrentProgramIndexWithoutRecall (int index);

    /** The table row ID of a host parameter, or the empty text. */
    static juce::String parameterIdOf (const juce::AudioProcessorParameter& parameter);

    /** Reads a stored parameter's "Value" as a recall applies it: false for a negative value (meaning "no value
        here") or a non-finite one; values above the range are limited to it. */
    static bool ReadStoredValue (const juce::XmlElement& element, float& value);

    /** The lock that every operation holds; readers of `programs` take it too. */
    juce::CriticalSection& getLock() noexcept { return lock; }

    //==============================================================================
    /** Parameters stored as text; empty in this system. */
    juce::Array<NameListParameterStruct> nameListParameters;
    /** Wall-clock milliseconds of the last refused recall or host-state restore. */
    std::atomic<juce::int64> lastRecallTime { 0 };
    /** When set and true for a parameter ID, a recall leaves that parameter alone. */
    std::function<bool (const juce::String&)> keepParameterOnRecall;
    /** Folder of the bank file, ending with "/". */
    const juce::String userDataFolder;
    /** Root tag and file stem of the bank file ("Corvala"). */
    const juce::String productName;
    /** Full path of the bank file; its backup is this path + ".bak". */
    const juce::String bankFilePath;
    /** The host parameters in table order (not owned). */
    const juce::Array<juce::AudioProcessorParameter*> parameters;
    /** The bank, in ascending ID order; read it under `getLock`. */
    juce::Array<ProgramStruct> programs;
    /** Index of the program last recalled (or named by a restored host state); -1 before any. */
    std::atomic<int> currentProgramIndex { -1 };

private:
    /** The bank file as read: its status, its bytes and, when they parse under our root tag, the document. */
    struct BankFileContent
    {
        UserFile::ReadStatus status = UserFile::ReadStatus::missing;
        juce::MemoryBlock bytes;
        std::unique_ptr<juce::XmlElement> root;

        bool isUsable() const noexcept { return root != nullptr; }
        bool isMalformed() const noexcept { return status == UserFile::ReadStatus::ok && root == nullptr; }
    };

    /** Holds the inter-process lock of the bank file for one operation; operations that call one another under
        it share the one lock (the manager's own lock is held around all of them). */
    class FileLockScope
    {
    public:
        explicit FileLockScope (ZanProgramManager& owner);
        ~FileLockScope();
        bool isLocked() const noexcept { return locked; }

    private:
        ZanProgramManager& manager;
        bool locked = false;
    };

    /** Finds the program at index in the bank file as it is on disk, lets edit change the document, writes it
        and reloads the bank. False when the index, the file or the program is not there, or the write fails. */
    bool EditProgramInFile (int index, const std::function<void (juce::XmlElement& root, juce::XmlElement& program)>& edit);

    juce::File getBankFile() const { return juce::File (bankFilePath); }
    juce::File getBackupFile() const { return juce::File (bankFilePath + ".bak"); }
    juce::File getLockFile() const { return juce::File (bankFilePath + ".lock"); }
    bool hasOurRootTag (const juce::XmlElement& root) const;
    BankFileContent readBankFile() const;
    bool keepMalformedBankFile (const juce::MemoryBlock& bytes) const;
    bool writeBackup (const BankFileContent& current) const;
    void fillProgramsFrom (const juce::XmlElement& root);
    void useFactoryBankInMemory();
    void applyStoredValues (const juce::Array<PluginProject::ParamStruct>& stored);
    int findIndexOfId (int id) const;

    juce::CriticalSection lock;
    std::atomic<int> numPrograms { 0 };
    std::atomic<bool> bankUnreadable { false };
    std::atomic<bool> bankWriteFailed { false };
    std::unique_ptr<UserFileLock> fileLock;
    int fileLockDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanProgramManager)
};
