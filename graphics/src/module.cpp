// The library's classes arrive step by step; until then it is an empty module.
