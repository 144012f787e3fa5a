/** How long a success look (copied, exported) stays. */
export const COPY_FEEDBACK_MS = 1500;
