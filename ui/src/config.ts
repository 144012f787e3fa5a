// Constants of the web document. The maker's services (version service, web site, licence) are
// not here: they are build settings of the program, which hands them to the page at run time
// (getUpdateEndpoint and getMakerLinks in bridge/commands), so one page serves every build.

export const VIRUSTOTAL_HOST = 'www.virustotal.com';
