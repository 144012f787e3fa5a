import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { FAKE_BUILD, fakeNative, openedUrls } from '../../test-utils/fakeNative';
import { render, screen, userEvent, waitFor } from '../../test-utils/render';
import { en } from '../i18n/locales/en';
import { formatMessage } from '../lib/formatMessage';
import { FALLBACK_VERSION } from '../lib/update/fetchUpdateInfo';
import AboutPage from './AboutPage';

const LICENSE_URL = FAKE_BUILD.licenseUrl;
const WEBSITE_URL = FAKE_BUILD.websiteUrl;

async function setup() {
  render(<AboutPage />);
  const text = await screen.findByTestId('about-version');
  await act(async () => {});
  return text;
}

beforeEach(() => {
  fakeNative();
});

describe('AboutPage', () => {
  it('shows the version the shell reports, keeping the empty lines', async () => {
    fakeNative({ version: () => Promise.resolve('3.2.1') });
    const text = await setup();
    await waitFor(() => expect(text.textContent).toContain('Version: 3.2.1'));
    expect(text.textContent).toBe(formatMessage(en.aboutMessage, { x: '3.2.1' }));
    // The blank lines after the first sentence and before the copyright notice.
    expect(text.textContent?.split('\n\n')).toHaveLength(3);
    expect(text).toHaveStyle({ whiteSpace: 'pre-wrap' });
  });

  it.each([
    ['fails', () => Promise.reject(new Error('no app info'))],
    ['answers empty', () => Promise.resolve('')],
    ['answers a non-text', () => Promise.resolve(null)],
  ])('shows the built-in version when the version query %s', async (_label, version) => {
    fakeNative({ version });
    const text = await setup();
    expect(text.textContent).toContain(`Version: ${FALLBACK_VERSION}`);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it.each([
    ['about-license', 'License', LICENSE_URL],
    ['about-website', 'Bramwick', WEBSITE_URL],
  ])('%s opens its link', async (testId, label, url) => {
    await setup();
    const button = screen.getByTestId(testId);
    expect(button).toHaveTextContent(label);
    await userEvent.click(button);
    await waitFor(() => expect(openedUrls()).toEqual([url]));
  });

  it.each([
    ['neither link', { websiteUrl: '', licenseUrl: '' }, []],
    ['only the web site', { licenseUrl: '' }, ['about-website']],
    ['only the licence', { websiteUrl: '' }, ['about-license']],
  ])(
    'in a build that names %s, offers only the buttons it can open',
    async (_label, config, ids) => {
      fakeNative({ config });
      await setup();
      expect(
        screen.queryAllByTestId(/^about-(license|website)$/).map((b) => b.dataset.testid),
      ).toEqual(ids);
    },
  );

  it('opens the link once for two quick clicks', async () => {
    let release = () => {};
    fakeNative({
      openUrl: () =>
        new Promise((resolve) => {
          release = () => resolve(null);
        }),
    });
    await setup();
    await userEvent.dblClick(screen.getByTestId('about-license'));
    await userEvent.click(screen.getByTestId('about-website'));
    expect(openedUrls()).toEqual([LICENSE_URL]);
    await act(async () => release());
    await userEvent.click(screen.getByTestId('about-website'));
    expect(openedUrls()).toEqual([LICENSE_URL, WEBSITE_URL]);
  });

  it('shows a failure to open a link and stays usable', async () => {
    fakeNative({ openUrl: () => Promise.reject(new Error('No application for https')) });
    await setup();
    await userEvent.click(screen.getByTestId('about-website'));
    expect(await screen.findByText('Error: No application for https')).toBeInTheDocument();
    expect(screen.getByText('An error occurred')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'OK' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    await userEvent.click(screen.getByTestId('about-license'));
    expect(await screen.findByText('Error: No application for https')).toBeInTheDocument();
  });
});
