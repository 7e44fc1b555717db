#pragma once

#include <cctype>
#include <string>

/** Names a parameterised test after its case's `name`, with every character a test name cannot hold turned
    into '_'. */
struct CaseName
{
    template <typename ParamInfo>
    std::string operator() (const ParamInfo& info) const
    {
        std::string name;
        for (const char* p = info.param.name; *p != 0; ++p)
            name += std::isalnum (static_cast<unsigned char> (*p)) ? *p : '_';
        return name;
    }
};
