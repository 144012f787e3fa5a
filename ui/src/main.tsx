import '@mantine/core/styles.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { CompareProvider } from './state/compare';
import { FilesProvider } from './state/files';
import { HashProvider } from './state/hash';
import { SettingsProvider } from './state/settings';
import { VerifyProvider } from './state/verify';

const root = document.getElementById('root');
if (root === null) {
  throw new Error('The document has no #root element');
}

// The stores sit above the application frame so preferences, calculations and their results
// outlive every page change and every render error the frame recovers from.
createRoot(root).render(
  <StrictMode>
    <SettingsProvider>
      <HashProvider>
        <FilesProvider>
          <VerifyProvider>
            <CompareProvider>
              <App />
            </CompareProvider>
          </VerifyProvider>
        </FilesProvider>
      </HashProvider>
    </SettingsProvider>
  </StrictMode>,
);
