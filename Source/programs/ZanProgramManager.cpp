#include "ZanProgramManager.h"
#include "UserFileLock.h"
#include "ZanResources.h"

#include <climits>
#include <cmath>

namespace
{
juce::String bankNameFrom (const juce::String& pluginName)
{
    return pluginName.replaceCharacter (' ', '-').removeCharacters ("-");
}


juce::XmlElement* findChildWithAttribute (const juce::XmlElement& parent, const char* attribute,
                                          const juce::String& text)
{
    for (auto* child : parent.getChildIterator())
        if (child->getStringAttribute (attribute) == text)
            return child;

    return nullptr;
}
} // namespace

bool ZanProgramManager::ReadStoredValue (const juce::XmlElement& element, float& value)
{
    const double v = element.getDoubleAttribute ("Value", 0.0);
    if (! std::isfinite (v) || v < 0.0)
        return false;

    value = (float) juce::jmin (v, 1.0);
    return true;
}

ZanProgramManager::ZanProgramManager (const juce::Array<juce::AudioProcessorParameter*>& hostParameters,
                                      const juce::String& userDataFolderPath,
                                      const juce::String& pluginName)
    : userDataFolder (userDataFolderPath),
      productName (bankNameFrom (pluginName)),
      bankFilePath (userDataFolderPath + bankNameFrom (pluginName) + ".programs"),
      parameters (hostParameters)
{
}

ZanProgramManager::~ZanProgramManager() = default;

juce::String ZanProgramManager::parameterIdOf (const juce::AudioProcessorParameter& parameter)
{
    const int index = parameter.getParameterIndex();
    if (index < 0 || index >= PluginProject::numParameters)
        return {};

    return PluginProject::Parameters[index].ID;
}

bool ZanProgramManager::hasOurRootTag (const juce::XmlElement& root) const
{
    return root.getTagName().equalsIgnoreCase (productName);
}

ZanProgramManager::FileLockScope::FileLockScope (ZanProgramManager& owner) : manager (owner)
{
    if (manager.fileLockDepth++ == 0)
    {
        manager.fileLock = std::make_unique<UserFileLock> (manager.getLockFile());
        if (! manager.fileLock->isLocked())
            manager.fileLock.reset();
    }

    locked = manager.fileLock != nullptr;
}

ZanProgramManager::FileLockScope::~FileLockScope()
{
    if (--manager.fileLockDepth == 0)
        manager.fileLock.reset();
}

ZanProgramManager::BankFileContent ZanProgramManager::readBankFile() const
{
    auto read = UserFile::readWhole (getBankFile());

    BankFileContent content;
    content.status = read.status;
    content.bytes = std::move (read.data);

    if (content.status == UserFile::ReadStatus::ok)
        if (auto root = UserFile::parseXml (content.bytes); root != nullptr && hasOurRootTag (*root))
            content.root = std::move (root);

    return content;
}

bool ZanProgramManager::keepMalformedBankFile (const juce::MemoryBlock& bytes) const
{
    // A bank that does not parse may still hold the user's programs. Without the copy the bank must not be
    // replaced.
    return UserFile::keepDamagedCopy (getBankFile(), bytes);
}

bool ZanProgramManager::writeBackup (const BankFileContent& current) const
{
    // The backup is the bank as this operation read it, written whole before it replaces the old backup: an old
    // backup is never deleted first. Without a bank file there is nothing to back up and the old backup stays.
    if (current.status != UserFile::ReadStatus::ok)
        return true;

    return UserFile::replaceWith (getBackupFile(), current.bytes.getData(), current.bytes.getSize());
}

int ZanProgramManager::findIndexOfId (int id) const
{
    for (int i = 0; i < programs.size(); ++i)
        if (programs.getReference (i).ID == id)
            return i;

    return -1;
}

void ZanProgramManager::fillProgramsFrom (const juce::XmlElement& root)
{
    for (auto* element : root.getChildIterator())
    {
        if (element->getTagName() != "Program")
            continue;

        ProgramStruct program;
        program.ID = element->getIntAttribute ("ID", 0);
        program.Name = element->getStringAttribute ("Name");
        program.Description = element->getStringAttribute ("Description");
        program.Favorite = element->getBoolAttribute ("Favorite", false);
        program.ProgramChange = element->getIntAttribute ("ProgramChange", 0);

        for (auto* stored : element->getChildIterator())
        {
            if (stored->getTagName() != "Parameter")
                continue;

            PluginProject::ParamStruct row;
            row.ID = stored->getStringAttribute ("ID");
            row.Name = stored->getStringAttribute ("Name");
            row.Value = (float) stored->getDoubleAttribute ("Value", 0.0);
            row.ValueString = stored->getStringAttribute ("ValueString");
            program.Parameters.add (row);
        }

        programs.add (program);
    }

    if (programs.size() > 1)
        programs.sort();
}

void ZanProgramManager::useFactoryBankInMemory()
{
    int size = 0;
    const char* data = ZanResources::getResource (factoryBankResource, size);
    if (data == nullptr || size <= 0)
        return;

    if (auto root = UserFile::parseXml (juce::MemoryBlock (data, (size_t) size)); root != nullptr && hasOurRootTag (*root))
        fillProgramsFrom (*root);
}

bool ZanProgramManager::LoadProgramBankFromFile()
{
    const juce::ScopedLock sl (lock);

    const int previousIndex = currentProgramIndex.load();
    const bool hadCurrent = juce::isPositiveAndBelow (previousIndex, programs.size());
    const int previousId = hadCurrent ? programs.getReference (previousIndex).ID : 0;

    programs.clear();
    numPrograms.store (0, std::memory_order_release);

    auto bank = readBankFile();

    if (! bank.isUsable() && bank.status != UserFile::ReadStatus::unreadable)
    {
        // Missing or malformed: look again under the file lock, since another instance may be writing it right
        // now, and only then save the default program over it (which keeps a malformed file aside first).
        const FileLockScope fileLockScope (*this);
        bank = readBankFile();

        if (! bank.isUsable() && bank.status != UserFile::ReadStatus::unreadable)
        {
            bankUnreadable.store (false, std::memory_order_release);
            // SaveProgram replaces an unusable document by a new one of ours, so its own reload finds a good root
            // and this cannot turn into a load-save loop.
            SaveProgram (defaultProgramName);
            return false;
        }
    }

    if (bank.status == UserFile::ReadStatus::unreadable)
    {
        // The user's bank is there but out of reach: play from the factory bank and touch nothing on disk.
        useFactoryBankInMemory();
        bankUnreadable.store (true, std::memory_order_release);
    }
    else
    {
        bankUnreadable.store (false, std::memory_order_release);
        fillProgramsFrom (*bank.root);
    }

    // The current index follows its program when the bank changed under it, and never points past the end.
    if (hadCurrent)
    {
        const int sameProgram = findIndexOfId (previousId);
        if (sameProgram >= 0)
            currentProgramIndex.store (sameProgram);
        else
            currentProgramIndex.store (juce::jmin (previousIndex, programs.size() - 1));
    }
    else if (previousIndex >= programs.size())
    {
        currentProgramIndex.store (programs.size() - 1);
    }

    numPrograms.store (programs.size(), std::memory_order_release);
    return true;
}

bool ZanProgramManager::ReloadFactoryBank()
{
    const juce::ScopedLock sl (lock);

    int size = 0;
    const char* data = ZanResources::getResource (factoryBankResource, size);
    if (data == nullptr || size <= 0)
        return false;

    bool written = false;
    {
        const FileLockScope fileLockScope (*this);
        bankWriteFailed.store (! fileLockScope.isLocked());
        if (! fileLockScope.isLocked())
            return false;

        const auto current = readBankFile();
        if (current.status == UserFile::ReadStatus::unreadable)
        {
            bankUnreadable.store (true, std::memory_order_release);
            return false;
        }

        written = (! current.isMalformed() || keepMalformedBankFile (current.bytes))
               && writeBackup (current)
               && UserFile::replaceWith (getBankFile(), data, (size_t) size);
        bankWriteFailed.store (! written);
    }

    LoadProgramBankFromFile();
    return written;
}

int ZanProgramManager::SaveProgram (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    const FileLockScope fileLockScope (*this);
    bankWriteFailed.store (! fileLockScope.isLocked());
    if (! fileLockScope.isLocked())
        return -1;

    // The bank as it is now, under the lock: another instance may have changed it since this list was loaded.
    auto bank = readBankFile();
    if (bank.status == UserFile::ReadStatus::unreadable)
    {
        bankUnreadable.store (true, std::memory_order_release);
        return -1;
    }

    if (! writeBackup (bank))
    {
        bankWriteFailed.store (true);
        return -1;
    }

    auto root = std::move (bank.root);
    if (root == nullptr)
    {
        if (bank.isMalformed() && ! keepMalformedBankFile (bank.bytes))
        {
            bankWriteFailed.store (true);
            return -1;
        }
        root = std::make_unique<juce::XmlElement> (productName);
    }

    auto* program = findChildWithAttribute (*root, "Name", name);
    int savedId = 0;

    if (program != nullptr)
    {
        savedId = program->getIntAttribute ("ID", 0);
    }
    else
    {
        // The file is shared by every instance, so another one may have added programs since this list was
        // loaded: the new ID follows the greatest ID both in memory and in the file as it is now.
        int greatest = -1;
        for (const auto& record : programs)
            greatest = juce::jmax (greatest, record.ID);
        for (auto* element : root->getChildIterator())
            if (element->hasAttribute ("ID"))
                greatest = juce::jmax (greatest, element->getIntAttribute ("ID"));

        if (greatest == INT_MAX)
            return -1;

        savedId = greatest + 1;
        program = root->createNewChildElement ("Program");
        program->setAttribute ("ID", savedId);
        program->setAttribute ("Name", name);
        program->setAttribute ("Description", juce::String());
        program->setAttribute ("Favorite", "0");
        program->setAttribute ("ProgramChange", "-1");
    }

    for (auto* parameter : parameters)
    {
        const auto id = parameterIdOf (*parameter);
        const auto parameterName = parameter->getName (9999);

        auto* stored = findChildWithAttribute (*program, "Name", parameterName);
        if (stored == nullptr)
        {
            stored = program->createNewChildElement ("Parameter");
            stored->setAttribute ("ID", id);
            stored->setAttribute ("Name", parameterName);
        }

        stored->setAttribute ("Value", (double) parameter->getValue());

        for (const auto& textParameter : nameListParameters)
        {
            if (textParameter.ID == id && textParameter.getValueString != nullptr)
            {
                stored->setAttribute ("ValueString", textParameter.getValueString());
                stored->setAttribute ("Value", "-1");
            }
        }
    }

    if (! UserFile::replaceWithXml (getBankFile(), *root))
    {
        bankWriteFailed.store (true);
        return -1;
    }

    LoadProgramBankFromFile();

    // The caller selects the program it just saved, whichever program was current before.
    return findIndexOfId (savedId);
}

bool ZanProgramManager::RecallProgramAtIndex (int index)
{
    const auto now = juce::Time::currentTimeMillis();
    if (now - lastRecallTime.load() < recallGuardMs)
    {
        lastRecallTime.store (now);
        return false;
    }

    const juce::ScopedLock sl (lock);

    // An index outside the bank names no program; it must not fall back on the program with ID 0.
    if (! juce::isPositiveAndBelow (index, programs.size()))
        return false;

    // While the bank file cannot be read the list is the factory bank, whose values are all in memory.
    if (isBankUnreadable())
    {
        applyStoredValues (programs.getReference (index).Parameters);
        currentProgramIndex.store (index);
        return true;
    }

    const auto bank = readBankFile();
    if (! bank.isUsable())
        return false;

    const auto* program = findChildWithAttribute (*bank.root, "ID", juce::String (programs.getReference (index).ID));
    if (program == nullptr)
        return false;

    for (auto* parameter : parameters)
    {
        const auto id = parameterIdOf (*parameter);

        for (auto* stored : program->getChildIterator())
        {
            if (stored->getStringAttribute ("ID") != id)
                continue;

            if (keepParameterOnRecall != nullptr && keepParameterOnRecall (id))
                continue;

            float value = 0.0f;
            if (ReadStoredValue (*stored, value))
                parameter->setValueNotifyingHost (value);

            for (const auto& textParameter : nameListParameters)
                if (textParameter.ID == id && textParameter.setValueString != nullptr)
                    textParameter.setValueString (stored->getStringAttribute ("ValueString"));
        }
    }

    currentProgramIndex.store (index);
    return true;
}

void ZanProgramManager::applyStoredValues (const juce::Array<PluginProject::ParamStruct>& stored)
{
    for (auto* parameter : parameters)
    {
        const auto id = parameterIdOf (*parameter);
        if (keepParameterOnRecall != nullptr && keepParameterOnRecall (id))
            continue;

        for (const auto& row : stored)
        {
            if (row.ID != id || ! std::isfinite (row.Value) || row.Value < 0.0f)
                continue;

            parameter->setValueNotifyingHost (juce::jmin (row.Value, 1.0f));

            for (const auto& textParameter : nameListParameters)
                if (textParameter.ID == id && textParameter.setValueString != nullptr)
                    textParameter.setValueString (row.ValueString);
        }
    }
}

void ZanProgramManager::RecallInitializedProgram()
{
    const juce::ScopedLock sl (lock);

    for (auto* parameter : parameters)
    {
        const int row = parameter->getParameterIndex();
        if (row < 0 || row >= PluginProject::numParameters)
            continue;

        const auto& entry = PluginProject::Parameters[row];
        parameter->setValueNotifyingHost (PluginProject::toNormalised (entry, entry.Value));
    }
}

bool ZanProgramManager::EditProgramInFile (int index, const std::function<void (juce::XmlElement& root, juce::XmlElement& program)>& edit)
{
    if (! juce::isPositiveAndBelow (index, programs.size()))
        return false;

    const FileLockScope fileLockScope (*this);
    bankWriteFailed.store (! fileLockScope.isLocked());
    if (! fileLockScope.isLocked())
        return false;

    // The program is found by its ID in the file as it is now, under the lock, so changes other instances made
    // since this list was loaded stay. A file that cannot be read (the list is then the factory bank) or does not
    // parse is not touched.
    auto bank = readBankFile();
    if (bank.status == UserFile::ReadStatus::unreadable)
    {
        bankUnreadable.store (true, std::memory_order_release);
        return false;
    }

    if (isBankUnreadable())
    {
        // The index named a program of the factory bank in memory, not of the file, which is back: show the
        // file's programs again and leave the choice to the user.
        LoadProgramBankFromFile();
        return false;
    }

    if (! bank.isUsable())
        return false;

    auto* program = findChildWithAttribute (*bank.root, "ID", juce::String (programs.getReference (index).ID));
    if (program == nullptr)
        return false;

    edit (*bank.root, *program);
    if (! UserFile::replaceWithXml (getBankFile(), *bank.root))
    {
        bankWriteFailed.store (true);
        return false;
    }

    LoadProgramBankFromFile();
    return true;
}

bool ZanProgramManager::RenameProgramAtIndex (int index, const juce::String& newName)
{
    const juce::ScopedLock sl (lock);
    return EditProgramInFile (index, [&newName] (juce::XmlElement&, juce::XmlElement& program) {
        program.setAttribute ("Name", newName);
    });
}

bool ZanProgramManager::DeleteProgramAtIndex (int index)
{
    const juce::ScopedLock sl (lock);
    if (! EditProgramInFile (index, [] (juce::XmlElement& root, juce::XmlElement& program) {
            root.removeChildElement (&program, true);
        }))
        return false;

    if (programs.isEmpty())
    {
        RecallInitializedProgram();
        SaveProgram (defaultProgramName);
    }

    return true;
}

juce::String ZanProgramManager::getProgramName (int index) const
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (index, programs.size()))
        return {};

    return programs.getReference (index).Name;
}

void ZanProgramManager::setCurrentProgramIndexWithoutRecall (int index)
{
    const juce::ScopedLock sl (lock);
    if (juce::isPositiveAndBelow (index, programs.size()))
        currentProgramIndex.store (index);
}
