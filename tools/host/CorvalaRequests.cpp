/*
 * Queries a plug-in's model folder and load state through vendor-specific dispatches, and words a
 * message when a folder is named but no model is loaded.
 */
#include "CorvalaRequests.h"

#include <vector>

namespace CorvalaRequests
{
std::string modelFolderOf (VstPlugin& plugin)
{
    std::vector<char> buffer (4096, 0);
    const auto length = plugin.dispatch (effVendorSpecific, modelFolder, (VstIntPtr) buffer.size(), buffer.data());
    // A length that fills the whole buffer may have been cut short, so it is rejected like no
    // answer.
    if (length <= 0 || (size_t) length >= buffer.size())
        return {};
    return std::string (buffer.data(), (size_t) length);
}

std::string missingModel (VstPlugin& plugin)
{
    const auto folder = modelFolderOf (plugin);
    if (folder.empty() || plugin.dispatch (effVendorSpecific, modelState) != -1)
        return {};
    return "no piano model is installed (looked in " + folder + ")";
}
} // namespace CorvalaRequests
