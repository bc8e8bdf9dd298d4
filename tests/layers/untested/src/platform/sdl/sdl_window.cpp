// A subfolder with no test folder of the same path: its parent's tests do not count for it.
