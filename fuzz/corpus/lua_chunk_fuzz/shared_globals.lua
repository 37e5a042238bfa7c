-- Every way a script from a packed file might change what the other scripts share, each caught.
local function try(f, ...) return pcall(f, ...) end
try(function() pcall = print end)
try(function() string.rep = print end)
try(function() vx9app = {} end)
try(rawset, _G, 'type', print)
try(rawset, string, 'x', 1)
try(setmetatable, string, {})
try(setmetatable, _G, {})
try(setfenv, getn, {})
try(setfenv, 0, {})
try(setglobal, 'next', print)
try(table.insert, math, 1)
try(table.sort, table)
try(settag, string, newtag())
try(dostring, 'pairs = print')
for k, v in pairs(string) do local _ = k .. type(v) end
for i, v in ipairs(table) do local _ = i end
local walked = next(os)
f = function(x) return string.len(tostring(x)) .. tostring(getfenv(print) == _G) end
g = function() return getmetatable(string), getmetatable(_G), debug end
