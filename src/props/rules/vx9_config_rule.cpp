#include "props/rules/vx9_config_rule.h"

const nVXRes::cEnumParseInfo kParseConfigFlags[] = {
    {"hardwareDriver", 0}, {"DXT", 1}, {"fullscreen", 2}, {"MMX", 3},
    {"FPU", 4},            {"backingStore", 5}, {"forcedFSAA", 6}, {nullptr, 0},
};

const nVXRes::cEnumParseInfo kParseConfigStrings[] = {
    {"userName", 0},         {"appName", 1},          {"version", 2},        {"osVersion", 3},
    {"computerName", 4},     {"CPU", 5},              {"kglDriverName", 6},  {"kglDriverVersion", 7},
    {"driverName", 8},       {"driverVersion", 9},    {"cardName", 10},      {"cardVersion", 11},
    {"cardIdentity", 12},    {"soundDriverName", 13}, {"soundCardName", 14}, {"buildType", 15},
    {nullptr, 0},
};

const nVXRes::cEnumParseInfo kParseConfigNumbers[] = {
    {"cpuSpeed", 0},     {"memory", 1},      {"freeMemory", 2},    {"screenWidth", 3},
    {"screenHeight", 4}, {"screenBPP", 5},   {"videoMemory", 6},   {"textureMemory", 7},
    {"textureStages", 8}, {"bogoFPS", 9},    {"bogoMPPS", 10},     {nullptr, 0},
};

void VX9DropBrokenRules(std::vector<cVX9ConfigRule>& rules, std::vector<cJNString>* removed) {
    std::vector<cVX9ConfigRule> kept;
    kept.reserve(rules.size());
    for (size_t i = 0; i < rules.size();) {
        if (!rules[i].broken) {
            kept.push_back(std::move(rules[i]));
            ++i;
            continue;
        }
        const uint32 depth = rules[i].depth;
        if (removed)
            removed->push_back(rules[i].name);
        for (++i; i < rules.size() && rules[i].depth > depth; ++i) {
        }
    }
    rules = std::move(kept);
}
