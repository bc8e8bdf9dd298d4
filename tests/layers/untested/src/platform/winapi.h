// A source folder whose test folder exists, holding a subfolder whose test folder does not.
